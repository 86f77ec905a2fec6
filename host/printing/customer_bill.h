// Customer bill: restaurant header, priced item lines, GST split into CGST and SGST halves, and
// a UPI payment QR code for a bill still to be paid.
#pragma once

#include <cstdint>
#include <string>

#include "host/command_types.h"
#include "host/order/order_reader.h"
#include "host/printing/ticket_time.h"

namespace zk {

inline constexpr double kDefaultGstPercent = 5.0;
// The services accounting code of restaurant service, printed under the GSTIN.
inline constexpr const char* kRestaurantServiceSac = "996331";

// Computed in doubles in this order; nothing is rounded before printing.
struct BillTotals {
  double subtotal = 0;
  double discount = 0;
  double taxable = 0;
  double tax = 0;
  double net = 0;
  double half_rate = 0;
  double half_tax = 0;
};

BillTotals bill_totals(const Json& order, double gst_percent);

// One item line: name (20, left), quantity (3, right), rate (7, right), amount (8, right), with
// two-space gaps; fields are padded, never cut, except the name which is cut to 20.
std::string bill_item_line(const std::string& name, std::int64_t quantity, double price);

// The bill's ESC/POS bytes; with a GSTIN, "SAC: 996331" under it. The order's own totals are not read. In kPaisa and
// kRupee the totals are the paise figures of bill_money (throws MoneyOutOfRange on absurd amounts). With a UPI ID, an
// order not yet "COMPLETED" whose net is above 0 gets a payment QR code above the footer.
std::string build_bill(const Json& order, const PrintJobArgs& args, const LocalDateTime& now);

}  // namespace zk

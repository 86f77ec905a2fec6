// The bill of an order as the service stores and answers it, in the restaurant's rounding mode. The paise
// arithmetic is common/money's, the same engine the terminal prints bills with.
#pragma once

#include <vector>

#include "common/money.h"
#include "service/core/rules.h"

namespace zk::service {

// "₹1,23,456.78": rupees with two decimals and Indian digit grouping, from paise.
std::string format_rupees(std::int64_t paise);

// The bill in the given mode as stored and shown: rupees (paise / 100 for PAISA and RUPEE), with the GST
// halves and the round-off. NONE keeps price_order's figures with cgst = sgst = tax / 2 and no round-off.
// discount_percent (the coupon's) and gst_rate count up to 4 decimal places.
struct BillTotals {
  double subtotal = 0, discount = 0, tax = 0, cgst = 0, sgst = 0, round_off = 0, total = 0, gst_rate = 0;
};
BillTotals price_bill(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate,
                      RoundingMode mode);

}  // namespace zk::service

/*
 * Lays out a customer's bill from an order's JSON and returns it as bytes for the printer.
 * build_bill first computes the totals by one of two routes: plain doubles when the rounding mode
 * is kNone, paise arithmetic otherwise. Both deliver finished texts in PrintedTotals, so the
 * layout does not depend on the route taken. The item lines are worked out separately, straight
 * from the order, and in whole rupees.
 */
#include "host/printing/customer_bill.h"

#include <algorithm>
#include <vector>

#include "common/money.h"
#include "host/printing/restaurant_header.h"
#include "host/printing/text_columns.h"
#include "host/printing/ticket_writer.h"
#include "host/printing/upi_payment.h"
#include "host/text/decimal_text.h"
#include "host/text/unicode_text.h"

namespace zk {
namespace {

// An item without a quantity counts once, and one without a price costs nothing.
std::int64_t item_quantity(const Json& item) { return order_int(item, "quantity").value_or(1); }
double item_price(const Json& item) { return order_number(item, "price").value_or(0.0); }

// The widths add up to 20 + 3 + 2 + 7 + 2 + 8 = 42 characters. The heading and the items share
// this function so that their columns line up.
std::string columns(std::string_view name, std::string_view qty, std::string_view rate, std::string_view amount) {
  return pad_right(name, 20) + pad_left(qty, 3) + "  " + pad_left(rate, 7) + "  " + pad_left(amount, 8) + "\n";
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// discountAmount wins when both spellings are present, even if it is 0; discount_amount is read
// only when the first is absent.
double order_discount(const Json& order) {
  return order_number(order, "discountAmount").value_or(order_number(order, "discount_amount").value_or(0.0));
}

}  // namespace

// Computes in doubles without rounding. Two items at 100 with a discount of 50 and 5 % tax give a
// subtotal of 200, taxable 150, tax 7.5 and net 157.5, with halves of 2.5 % and 3.75. The inner
// std::max keeps the clamp's upper bound from falling below its lower one, which std::clamp does
// not allow.
BillTotals bill_totals(const Json& order, double gst_percent) {
  BillTotals t;
  for (const Json& item : order_items(order)) {
    t.subtotal = t.subtotal + static_cast<double>(item_quantity(item)) * item_price(item);
  }
  // As in the paise arithmetic: the discount held between 0 and the subtotal, no tax below zero.
  t.discount = std::clamp(order_discount(order), 0.0, std::max(t.subtotal, 0.0));
  t.taxable = std::max(t.subtotal - t.discount, 0.0);
  t.tax = std::max((gst_percent / 100.0) * t.taxable, 0.0);
  t.net = t.taxable + t.tax;
  t.half_rate = gst_percent * 0.5;
  t.half_tax = t.tax * 0.5;
  return t;
}

// The name is upper-cased before it is cut, so the 20 code points are counted on the text that is
// printed. Rate and amount are formatted independently: 3 at 10.4 prints a rate of 10 and an
// amount of 31, from 31.2, not 3 times the printed rate.
std::string bill_item_line(const std::string& name, std::int64_t quantity, double price) {
  const double amount = static_cast<double>(quantity) * price;
  return columns(first_code_points(upper_case(name), 20), std::to_string(quantity), fixed_decimals(price, 0),
                 fixed_decimals(amount, 0));
}

namespace {

// The totals section's texts, without "Rs.".
struct PrintedTotals {
  std::string subtotal;
  std::optional<std::string> discount;  // only for a discount above 0
  std::string half_rate;
  std::string half_tax;
  std::optional<std::string> round_off;  // "-0.22" and the like, for RUPEE only
  std::string net;
  // Kept beside the text because build_bill needs the sign of the net after the number has been
  // formatted.
  bool net_above_zero = false;
};

PrintedTotals unrounded_totals(const Json& order, double rate) {
  const BillTotals t = bill_totals(order, rate);
  PrintedTotals p;
  p.subtotal = fixed_decimals(t.subtotal, 2);
  if (t.discount > 0) p.discount = fixed_decimals(t.discount, 2);
  p.half_rate = fixed_decimals(t.half_rate, 1);
  p.half_tax = fixed_decimals(t.half_tax, 2);
  p.net = fixed_decimals(t.net, 2);
  p.net_above_zero = t.net > 0;
  return p;
}

// The paise arithmetic on the order's own discount amount; throws MoneyOutOfRange.
PrintedTotals paise_totals(const Json& order, double rate, RoundingMode mode) {
  std::vector<BillLine> lines;
  for (const Json& item : order_items(order)) lines.push_back({item_price(item), item_quantity(item)});
  const BillMoney m = bill_money(subtotal_paise(lines), to_paise(order_discount(order)), rate, mode);
  PrintedTotals p;
  p.subtotal = paise_text(m.subtotal);
  if (m.discount > 0) p.discount = paise_text(m.discount);
  p.half_rate = fixed_decimals(rate * 0.5, 1);
  // One half is kept for both tax lines; build_bill prints it as CGST and as SGST.
  p.half_tax = paise_text(m.cgst);
  // In the other modes round_off stays empty and the bill has no Round Off line.
  if (mode == RoundingMode::kRupee) p.round_off = paise_text(m.round_off);
  p.net = paise_text(m.net);
  p.net_above_zero = m.net > 0;
  return p;
}

// "Rs.0.22" or "-Rs.0.22".
std::string signed_rupees(const std::string& amount) {
  return amount.starts_with('-') ? "-Rs." + amount.substr(1) : "Rs." + amount;
}

}  // namespace

std::string build_bill(const Json& order, const PrintJobArgs& args, const LocalDateTime& now) {
  const double rate = args.gst_percent.value_or(kDefaultGstPercent);
  // The totals come before any writing, so a MoneyOutOfRange from the paise route leaves
  // build_bill with no partly written ticket.
  const PrintedTotals t = args.rounding_mode == RoundingMode::kNone ? unrounded_totals(order, rate)
                                                                    : paise_totals(order, rate, args.rounding_mode);

  TicketWriter w;
  write_restaurant_header(w, {args.restaurant_name, args.restaurant_address, args.restaurant_phone, args.gst_number});
  // A GST invoice names the service it bills: restaurant service.
  if (args.gst_number && !args.gst_number->empty()) w.text(std::string("SAC: ") + kRestaurantServiceSac + "\n");
  w.align_left().double_rule();
  w.text(two_column_line("BILL NO: #" + bill_label(order), "DATE: " + date_dmy(now)));
  w.text(two_column_line("TABLE: " + table_label(order), "TIME: " + time_hms(now)));
  w.text("CASHIER: " + args.staff_name.value_or("Staff") + "\n");
  w.single_rule().bold_on();
  w.text(columns("ITEM", "QTY", "RATE", "AMT"));
  w.bold_off().single_rule();

  for (const Json& item : order_items(order)) {
    w.text(bill_item_line(item_name(item), item_quantity(item), item_price(item)));
  }

  w.single_rule();
  w.text(two_column_line("Subtotal", "Rs." + t.subtotal));
  if (t.discount) w.text(two_column_line("Discount", "-Rs." + *t.discount));
  w.text(two_column_line("CGST (" + t.half_rate + "%)", "Rs." + t.half_tax));
  w.text(two_column_line("SGST (" + t.half_rate + "%)", "Rs." + t.half_tax));
  if (t.round_off) w.text(two_column_line("Round Off", signed_rupees(*t.round_off)));
  w.double_rule();
  w.bold_on().double_width();
  w.text("NET  Rs." + t.net + "\n");
  // Width and weight are reset before the closing rule, so that it and the footer print at normal
  // size.
  w.normal_size().bold_off();
  w.double_rule();
  w.align_centre();
  // The code is printed only when there is a UPI ID, something to pay and an order not yet
  // completed. It is given the same net text as the NET line, so the amount requested matches the
  // one on paper.
  if (present(args.upi_id) && t.net_above_zero && order_text(order, "status") != "COMPLETED") {
    // A QR code too long for the printer leaves the bill without one rather than unprinted.
    const std::string uri =
        upi_payment_uri(*args.upi_id, args.restaurant_name.value_or("Zaykora"), t.net, bill_label(order));
    if (uri.size() <= kQrCodeMaxBytes) {
      w.text("Scan & pay with UPI\n");
      w.qr_code(uri);
    }
  }
  w.text("Thank you for visiting!\n");
  write_printed_footer(w, now);
  return w.take_bytes();
}

}  // namespace zk

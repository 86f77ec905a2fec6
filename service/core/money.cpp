/*
 * Prices an order into the rupee figures of a bill and writes paise amounts as text. price_bill
 * has two paths: kNone copies price_order's unrounded figures, while the other modes convert the
 * lines to integer paise, take the coupon off that subtotal and return to rupees only at the end.
 * format_rupees stands apart and uses integers throughout.
 */
#include "service/core/money.h"

namespace zk::service {

BillTotals price_bill(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate,
                      RoundingMode mode) {
  BillTotals b;
  b.gst_rate = gst_rate;
  if (mode == RoundingMode::kNone) {
    const OrderTotals t = price_order(lines, discount_percent, gst_rate);
    b.subtotal = t.subtotal;
    b.discount = t.discount;
    b.tax = t.tax;
    b.cgst = b.sgst = t.tax / 2;
    b.total = t.total;
    return b;
  }
  std::vector<BillLine> bill_lines;
  bill_lines.reserve(lines.size());
  for (const auto& l : lines) bill_lines.push_back({l.price, l.quantity});
  // Prices, quantities, percents and rates are bounded where they are read, far inside the 128-bit range.
  const Paise subtotal = subtotal_paise(bill_lines);
  const BillMoney m = bill_money(subtotal, coupon_discount(subtotal, discount_percent), gst_rate, mode);
  auto rupees = [](Paise paise) { return static_cast<double>(paise) / 100.0; };
  b.subtotal = rupees(m.subtotal);
  b.discount = rupees(m.discount);
  b.tax = rupees(m.tax);
  b.cgst = rupees(m.cgst);
  b.sgst = rupees(m.sgst);
  b.round_off = rupees(m.round_off);
  b.total = rupees(m.net);
  return b;
}

std::string format_rupees(std::int64_t paise) {
  const bool negative = paise < 0;
  // Negating as unsigned also holds for the smallest int64, whose magnitude does not fit the
  // signed type.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
  const std::string whole = std::to_string(magnitude / 100);
  const std::uint64_t cents = magnitude % 100;
  // The last three digits, then pairs: 12,34,567.
  std::string grouped;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t left = n - i;  // digits from here to the end
    // A comma comes before the digit when 3, 5, 7 and so on are left: 123456 gets one at left = 5
    // and at left = 3, giving 1,23,456.
    if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0))) grouped += ',';
    grouped += whole[i];
  }
  return std::string(negative ? "-" : "") + "₹" + grouped + "." + static_cast<char>('0' + cents / 10) +
         static_cast<char>('0' + cents % 10);
}

}  // namespace zk::service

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

}  // namespace zk::service

#include "host/printing/customer_bill.h"

#include "host/printing/decimal_text.h"
#include "host/printing/text_columns.h"
#include "host/printing/ticket_writer.h"
#include "host/printing/unicode_text.h"

namespace zk {
namespace {

std::int64_t item_quantity(const Json& item) { return order_int(item, "quantity").value_or(1); }
double item_price(const Json& item) { return order_number(item, "price").value_or(0.0); }

std::string columns(std::string_view name, std::string_view qty, std::string_view rate, std::string_view amount) {
  return pad_right(name, 20) + pad_left(qty, 3) + "  " + pad_left(rate, 7) + "  " + pad_left(amount, 8) + "\n";
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

BillTotals bill_totals(const Json& order, double gst_percent) {
  BillTotals t;
  for (const Json& item : order_items(order)) {
    t.subtotal = t.subtotal + static_cast<double>(item_quantity(item)) * item_price(item);
  }
  t.discount = order_number(order, "discountAmount")
                   .value_or(order_number(order, "discount_amount").value_or(0.0));
  t.taxable = t.subtotal - t.discount;
  t.tax = (gst_percent / 100.0) * t.taxable;
  t.net = t.taxable + t.tax;
  t.half_rate = gst_percent * 0.5;
  t.half_tax = t.tax * 0.5;
  return t;
}

std::string bill_item_line(const std::string& name, std::int64_t quantity, double price) {
  const double amount = static_cast<double>(quantity) * price;
  return columns(first_code_points(upper_case(name), 20), std::to_string(quantity), fixed_decimals(price, 0),
                 fixed_decimals(amount, 0));
}

std::string build_bill(const Json& order, const PrintJobArgs& args, const LocalDateTime& now) {
  const double rate = args.gst_percent.value_or(kDefaultGstPercent);
  const BillTotals t = bill_totals(order, rate);

  TicketWriter w;
  w.initialise().align_centre().bold_on().double_height_and_width();
  w.text(upper_case(args.restaurant_name.value_or("Zaykora")) + "\n");
  w.normal_size().bold_off();
  if (present(args.restaurant_address)) w.text(*args.restaurant_address + "\n");
  if (present(args.restaurant_phone)) w.text("Tel: " + *args.restaurant_phone + "\n");
  if (present(args.gst_number)) w.text("GSTIN: " + *args.gst_number + "\n");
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
  w.text(two_column_line("Subtotal", "Rs." + fixed_decimals(t.subtotal, 2)));
  if (t.discount > 0) w.text(two_column_line("Discount", "-Rs." + fixed_decimals(t.discount, 2)));
  const std::string half_rate = fixed_decimals(t.half_rate, 1);
  const std::string half_tax = "Rs." + fixed_decimals(t.half_tax, 2);
  w.text(two_column_line("CGST (" + half_rate + "%)", half_tax));
  w.text(two_column_line("SGST (" + half_rate + "%)", half_tax));
  w.double_rule();
  w.bold_on().double_width();
  w.text("NET  Rs." + fixed_decimals(t.net, 2) + "\n");
  w.normal_size().bold_off();
  w.double_rule();
  w.align_centre();
  w.text("Thank you for visiting!\n");
  w.text("Printed: " + date_dmy(now) + " " + time_hm(now) + "\n");
  w.text("Powered by Zaykora\n");
  w.align_left();
  w.double_rule().tail();
  return w.take_bytes();
}

}  // namespace zk

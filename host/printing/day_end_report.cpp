/*
 * Lays out a day's figures as one string of printer bytes: heading, date and bill range, order
 * counts, money lines, net amount, two breakdown tables and the footer. Small formatters turn
 * members of the report JSON into text and supply the fallback for an absent one, so the layout
 * code need not test for it. The sections append to one TicketWriter in print order, and bold and
 * size are switched back after use because they would otherwise carry over into the next section.
 * No total is added up or cross-checked here.
 */
#include "host/printing/day_end_report.h"

#include "host/printing/restaurant_header.h"
#include "host/printing/text_columns.h"
#include "host/printing/ticket_writer.h"
#include "host/text/decimal_text.h"

namespace zk {
namespace {

// Moves a minus sign ahead of the currency mark: -12.5 gives "-Rs.12.50", not "Rs.-12.50".
std::string rupees(double amount) {
  const std::string digits = fixed_decimals(amount, 2);
  return digits.starts_with('-') ? "-Rs." + digits.substr(1) : "Rs." + digits;
}

std::string report_amount(const Json& report, std::string_view name) {
  return rupees(order_number(report, name).value_or(0.0));
}

std::string report_count(const Json& report, std::string_view name) {
  return std::to_string(order_int(report, name).value_or(0));
}

// "2026-12-16" prints as "16/12/2026", the bill's date pattern; any other text as it is.
std::string report_date(const Json& report) {
  const std::string date = order_text(report, "date").value_or("-");
  // Only the shape is tested, digits with dashes at positions 4 and 7, so "2026-99-99" is turned
  // round too. The length test keeps the substr calls below in range.
  bool iso = date.size() == 10;
  for (std::size_t i = 0; iso && i < date.size(); ++i) {
    iso = (i == 4 || i == 7) ? date[i] == '-' : date[i] >= '0' && date[i] <= '9';
  }
  return iso ? date.substr(8, 2) + "/" + date.substr(5, 2) + "/" + date.substr(0, 4) : date;
}

// Both ends are needed: 101 and 140 print "#101 - #140", but with either number absent the whole
// range is "-".
std::string bill_range(const Json& report) {
  const auto first = order_int(report, "firstBillNumber");
  const auto last = order_int(report, "lastBillNumber");
  if (!first || !last) return "-";
  return "#" + std::to_string(*first) + " - #" + std::to_string(*last);
}

// Name at the left, cut so that one space remains before the count (6) and the amount (16).
std::string table_row(std::string_view name, std::string_view count, std::string_view amount) {
  // The two right-hand columns take 6 + 16 = 22 of the 48 columns, which leaves 25 for the name
  // and one for the space after it.
  return two_column_line(name, pad_left(count, 6) + pad_left(amount, 16));
}

// Prints one titled table. The label and count members are parameters because the two tables name
// them differently; the money member is "amount" in both.
void breakdown(TicketWriter& w, const char* title, const char* name_heading, const char* count_heading,
               const Json& rows, const char* name_member, const char* count_member) {
  w.bold_on().text(std::string(title) + "\n").bold_off();
  w.single_rule().bold_on();
  w.text(table_row(name_heading, count_heading, "AMOUNT"));
  w.bold_off().single_rule();
  // Stays false for an empty array and for a value that is not an array, so both end in "None"
  // instead of a bare heading.
  bool any = false;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      w.text(table_row(order_text(row, name_member).value_or("-"),
                       std::to_string(order_int(row, count_member).value_or(0)), report_amount(row, "amount")));
      any = true;
    }
  }
  if (!any) w.text("None\n");
}

}  // namespace

std::string build_day_end_report(const Json& report, const DayEndReportArgs& args, const LocalDateTime& now) {
  TicketWriter w;
  write_restaurant_header(w, {args.restaurant_name, args.restaurant_address, args.restaurant_phone, args.gst_number});
  w.align_left().double_rule();
  w.align_centre().bold_on().double_height();
  w.text("DAY-END REPORT\n");
  w.normal_size().bold_off().align_left();
  w.double_rule();
  w.text(two_column_line("Date", report_date(report)));
  w.text(two_column_line("Bills", bill_range(report)));
  w.text(two_column_line("Completed orders", report_count(report, "completedOrders")));
  w.text(two_column_line("Open orders", report_count(report, "openOrders")));
  w.single_rule();
  w.text(two_column_line("Gross", report_amount(report, "grossAmount")));
  // Shown as taken off, like the bill's discount.
  w.text(two_column_line("Discount", rupees(-order_number(report, "discountAmount").value_or(0.0))));
  w.text(two_column_line("Taxable", report_amount(report, "taxableAmount")));
  w.text(two_column_line("CGST", report_amount(report, "cgstAmount")));
  w.text(two_column_line("SGST", report_amount(report, "sgstAmount")));
  w.text(two_column_line("Total Tax", report_amount(report, "taxAmount")));
  w.text(two_column_line("Round Off", report_amount(report, "roundOffAmount")));
  w.double_rule();
  // At double width a character takes two columns, so this line holds 24 characters; "NET
  // Rs.123456.00" uses 17. Normal size must be back before the tables, which are laid out for 48.
  w.bold_on().double_width();
  w.text("NET  " + report_amount(report, "netAmount") + "\n");
  w.normal_size().bold_off();
  w.double_rule();
  breakdown(w, "PAYMENT METHODS", "METHOD", "COUNT", order_member(report, "byPaymentMethod"), "method", "count");
  w.single_rule();
  breakdown(w, "CATEGORIES", "CATEGORY", "QTY", order_member(report, "byCategory"), "category", "quantity");
  w.double_rule();
  w.align_centre();
  write_printed_footer(w, now);
  return w.take_bytes();
}

}  // namespace zk

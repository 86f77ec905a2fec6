// The day-end report ticket with a fixed clock.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/day_end_report.h"
#include "host/tests/printing_test_support.h"

namespace zk {
namespace {

using namespace std::string_literals;
using namespace printing_test;

// In the expected bytes only the NET line follows this mode, so the second test can use kBoldOn +
// kWide to find where the figures end.
const std::string kWide = "\x1B\x21\x20"s;
const std::string kTall = "\x1B\x21\x10"s;
// The clock is an argument, so the Printed line is the same on every run: 16/12/2026 23:05,
// without the seconds.
const LocalDateTime kClosing{2026, 12, 16, 23, 5, 0};

// Left text, spaces, right text ending at column 48 (ASCII only).
std::string line(const std::string& left, const std::string& right) {
  // Sizes are taken in bytes, hence the ASCII limit: "Date" and "16/12/2026" take 4 + 10, which
  // leaves 34 spaces. Keep both parts within 48 together, or the count of spaces goes negative.
  return left + spaces(48 - int(left.size() + right.size())) + right + "\n";
}

// The figures agree with each other, so keep them that way when editing: 12500.5 - 250 = 12250.5,
// plus 612.52 tax and -0.02 round-off gives 12863. The payment rows add up to that net amount and
// to the 27 completed orders, the category rows to the gross amount.
const char* kReport =
    R"({"date":"2026-12-16","firstBillNumber":12,"lastBillNumber":40,"completedOrders":27,"openOrders":3,
  "grossAmount":12500.5,"discountAmount":250,"taxableAmount":12250.5,"cgstAmount":306.26,"sgstAmount":306.26,
  "taxAmount":612.52,"roundOffAmount":-0.02,"netAmount":12863,
  "byPaymentMethod":[{"method":"CARD","count":7,"amount":4100},{"method":"CASH","count":12,"amount":5263},
                     {"method":"UPI","count":8,"amount":3500}],
  "byCategory":[{"category":"Main Course and Regional Specialities","quantity":40,"amount":8000.5},
                {"category":"Starters","quantity":14,"amount":2100},{"category":"पेय पदार्थ","quantity":30,"amount":2400}],
  "generatedAt":"2026-12-16T17:35:00.000Z"})";

TEST(DayEndReportTest, WholeReportByteForByte) {
  DayEndReportArgs args;
  args.restaurant_name = "Spice Route";
  args.restaurant_address = "12 MG Road, Pune";
  args.restaurant_phone = "020-5551234";
  args.gst_number = "27ABCDE1234F1Z5";
  // In both tables the middle column ends at column 32 and the amount at column 48: CARD is 4 + 27
  // + 1, then 6 + 10. The cut category shows 24 characters because the 25th is a space, and 24 + 6
  // + 2 again makes 32.
  const std::string expected =
      kInit + kCentre + kBoldOn + kTallWide + "SPICE ROUTE\n" + kNormal + kBoldOff + "12 MG Road, Pune\n" +
      "Tel: 020-5551234\n" + "GSTIN: 27ABCDE1234F1Z5\n" + kLeft + kDouble + kCentre + kBoldOn + kTall +
      "DAY-END REPORT\n" + kNormal + kBoldOff + kLeft + kDouble + line("Date", "16/12/2026") +
      line("Bills", "#12 - #40") + line("Completed orders", "27") + line("Open orders", "3") + kSingle +
      line("Gross", "Rs.12500.50") + line("Discount", "-Rs.250.00") + line("Taxable", "Rs.12250.50") +
      line("CGST", "Rs.306.26") + line("SGST", "Rs.306.26") + line("Total Tax", "Rs.612.52") +
      line("Round Off", "-Rs.0.02") + kDouble + kBoldOn + kWide + "NET  Rs.12863.00\n" + kNormal + kBoldOff + kDouble +
      kBoldOn + "PAYMENT METHODS\n" + kBoldOff + kSingle + kBoldOn + "METHOD" + spaces(21) + "COUNT" + spaces(10) +
      "AMOUNT\n" + kBoldOff + kSingle + "CARD" + spaces(27) + "7" + spaces(6) + "Rs.4100.00\n" + "CASH" + spaces(26) +
      "12" + spaces(6) + "Rs.5263.00\n" + "UPI" + spaces(28) + "8" + spaces(6) + "Rs.3500.00\n" + kSingle + kBoldOn +
      "CATEGORIES\n" + kBoldOff + kSingle + kBoldOn + "CATEGORY" + spaces(21) + "QTY" + spaces(10) + "AMOUNT\n" +
      kBoldOff + kSingle +
      // cut to 25 characters so that a space stays before the quantity
      "Main Course and Regional" + spaces(6) + "40" + spaces(6) + "Rs.8000.50\n" + "Starters" + spaces(22) + "14" +
      spaces(6) + "Rs.2100.00\n" + "पेय पदार्थ" + spaces(20) + "30" + spaces(6) + "Rs.2400.00\n" +  // 10 code points
      kDouble + kCentre + "Printed: 16/12/2026 23:05\n" + "Powered by Zaykora\n" + kLeft + kDouble + kTail;
  EXPECT_EQ(hex(build_day_end_report(parse(kReport), args, kClosing)), hex(expected));
}

// The text between two markers of the report, the first included.
std::string between(const std::string& report, const std::string& from, const std::string& to) {
  // A missing start marker gives a text that names it instead of an exception from substr. If the
  // end marker is missing, find returns npos, the length becomes huge, and substr clamps it to the
  // rest of the report.
  const auto begin = report.find(from);
  return begin == std::string::npos ? "<no " + from + ">" : report.substr(begin, report.find(to, begin) - begin);
}

TEST(DayEndReportTest, AbsentAndUnusualMembers) {
  const std::string zero_figures = line("Gross", "Rs.0.00") + line("Discount", "Rs.0.00") + line("Taxable", "Rs.0.00") +
                                   line("CGST", "Rs.0.00") + line("SGST", "Rs.0.00") + line("Total Tax", "Rs.0.00") +
                                   line("Round Off", "Rs.0.00") + kDouble;
  // In the third case text in place of a number counts as 0, and one unusable bill number turns
  // the whole Bills line into a dash. The discount line shows the negated amount, so 250 prints
  // with a minus and -10 without. Payment rows without a method keep their place with a dash, even
  // the bare string "CASH".
  const struct {
    const char* name;
    const char* report;
    std::string summary;  // from the Date line to the rule before the figures
    std::string figures;  // from Gross to the NET line
    std::string methods;  // the payment method rows
  } cases[] = {
      {"an empty day", R"({"date":"2026-12-17","firstBillNumber":null,"lastBillNumber":null,"completedOrders":0,
        "openOrders":0,"byPaymentMethod":[],"byCategory":[]})",
       line("Date", "17/12/2026") + line("Bills", "-") + line("Completed orders", "0") + line("Open orders", "0"),
       zero_figures, "None\n"},
      {"nothing at all", "{}",
       line("Date", "-") + line("Bills", "-") + line("Completed orders", "0") + line("Open orders", "0"), zero_figures,
       "None\n"},
      {"mistyped members and a date in another form",
       R"({"date":"16 Dec 2026","firstBillNumber":"12","lastBillNumber":40,"completedOrders":"27",
        "grossAmount":"5","discountAmount":-10,"roundOffAmount":0.5,"byPaymentMethod":[{"count":2},"CASH"]})",
       line("Date", "16 Dec 2026") + line("Bills", "-") + line("Completed orders", "0") + line("Open orders", "0"),
       line("Gross", "Rs.0.00") + line("Discount", "Rs.10.00") + line("Taxable", "Rs.0.00") + line("CGST", "Rs.0.00") +
           line("SGST", "Rs.0.00") + line("Total Tax", "Rs.0.00") + line("Round Off", "Rs.0.50") + kDouble,
       "-" + spaces(30) + "2" + spaces(9) + "Rs.0.00\n" + "-" + spaces(30) + "0" + spaces(9) + "Rs.0.00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty arguments give no restaurant name, so the heading must fall back to ZAYKORA.
    const std::string report = build_day_end_report(parse(c.report), {}, kClosing);
    const std::string head = kInit + kCentre + kBoldOn + kTallWide + "ZAYKORA\n";
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_EQ(between(report, "Date", kSingle), c.summary);
    EXPECT_EQ(between(report, "Gross", kBoldOn + kWide), c.figures);
    // Both tables end their header with these bytes, but find takes the first match, which is the
    // payment table. The header is then cut off so that only the rows are compared.
    const std::string methods_header = "AMOUNT\n" + kBoldOff + kSingle;
    EXPECT_EQ(between(report, methods_header, kSingle + kBoldOn + "CATEGORIES").substr(methods_header.size()),
              c.methods);
  }
}

}  // namespace
}  // namespace zk

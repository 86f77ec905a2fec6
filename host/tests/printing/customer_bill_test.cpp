// Customer bill bytes and figures with a fixed clock.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/customer_bill.h"
#include "host/tests/printing_test_support.h"

namespace zk {
namespace {

using namespace std::string_literals;
using namespace printing_test;

// Checks the customer bill as build_bill produces it when no rounding mode is chosen, in which
// case no round-off line is printed. One test compares a whole bill; the others cut a section out
// of the finished bytes and compare it with text built by the helpers, so that one case covers one
// rule. The cutting relies on the order header, column heading, item lines, totals, and on the
// control sequences between them.
const std::string kWide = "\x1B\x21\x20"s;

const LocalDateTime kEvening{2025, 3, 7, 21, 45, 9};
// One item has its name inside menuItem and the other directly, so both forms are covered. The sum
// is 2 x 120 + 80 = 320. This is a bare array; the tests wrap it in an order.
const char* kTwoItems =
    R"([{"menuItem":{"name":"Masala Dosa"},"quantity":2,"price":120},{"name":"Filter Coffee","quantity":1,"price":80}])";

// No value leaves the rate to build_bill, which then charges 2.5% twice; 0.0 is a real rate and
// gives a bill without tax.
PrintJobArgs args_with_rate(std::optional<double> rate) {
  PrintJobArgs args;
  args.gst_percent = rate;
  return args;
}

// From the Subtotal line to the NET line, both included.
std::string totals_section(const std::string& bill) {
  // The search for the newline starts at the NET line, so the lines between it and the subtotal
  // are kept whole.
  const auto begin = bill.find("Subtotal");
  const auto end = bill.find('\n', bill.find("NET  Rs."));
  return bill.substr(begin, end + 1 - begin);
}

// The item lines between the column header and the rule before the subtotal.
std::string item_lines(const std::string& bill) {
  // Bold is also switched off after the restaurant name, but there no single rule follows, so the
  // pair first occurs at the end of the column heading.
  const std::string open = kBoldOff + kSingle;
  const auto begin = bill.find(open) + open.size();
  // The closing rule is searched together with "Subtotal" and from `begin` on. With no items it
  // stands right at `begin`, and the result is empty.
  return bill.substr(begin, bill.find(kSingle + "Subtotal", begin) - begin);
}

// `rate` is that of one tax half and `half` its amount, printed once for CGST and once for SGST.
// An empty discount leaves out its line. The NET line is not padded to 48 columns, since it is
// printed in wide type.
std::string totals(const std::string& subtotal, const std::string& discount, const std::string& rate,
                   const std::string& half, const std::string& net) {
  auto line = [](const std::string& l, const std::string& r) {
    return l + spaces(48 - int(l.size() + r.size())) + r + "\n";
  };
  std::string s = line("Subtotal", "Rs." + subtotal);
  if (!discount.empty()) s += line("Discount", "-Rs." + discount);
  s += line("CGST (" + rate + "%)", "Rs." + half) + line("SGST (" + rate + "%)", "Rs." + half);
  return s + kDouble + kBoldOn + kWide + "NET  Rs." + net + "\n";
}

TEST(CustomerBillTest, WholeBillByteForByte) {
  PrintJobArgs args;
  args.restaurant_name = "Spice Route";
  args.restaurant_address = "12 MG Road, Pune";
  args.restaurant_phone = "020-5551234";
  args.gst_number = "27ABCDE1234F1Z5";
  args.staff_name = "Ravi";
  // The bill number is a JSON number here and prints as #57. Tax is 2.5% of 320 twice, 8.00 each,
  // which gives 336.00.
  const Json order = parse(std::string(R"({"billNumber":57,"tableName":"T2","items":)") + kTwoItems + "}");
  const std::string expected =
      kInit + kCentre + kBoldOn + kTallWide + "SPICE ROUTE\n" + kNormal + kBoldOff + "12 MG Road, Pune\n" +
      "Tel: 020-5551234\n" + "GSTIN: 27ABCDE1234F1Z5\n" + "SAC: 996331\n" + kLeft + kDouble + "BILL NO: #57" +
      spaces(20) + "DATE: 07/03/2025\n" + "TABLE: T2" + spaces(25) + "TIME: 21:45:09\n" + "CASHIER: Ravi\n" + kSingle +
      kBoldOn + "ITEM" + spaces(16) + "QTY" + spaces(2) + spaces(3) + "RATE" + spaces(2) + spaces(5) + "AMT\n" +
      kBoldOff + kSingle + "MASALA DOSA" + spaces(9) + spaces(2) + "2" + spaces(2) + spaces(4) + "120" + spaces(2) +
      spaces(5) + "240\n" + "FILTER COFFEE" + spaces(7) + spaces(2) + "1" + spaces(2) + spaces(5) + "80" + spaces(2) +
      spaces(6) + "80\n" + kSingle + "Subtotal" + spaces(31) + "Rs.320.00\n" + "CGST (2.5%)" + spaces(30) +
      "Rs.8.00\n" + "SGST (2.5%)" + spaces(30) + "Rs.8.00\n" + kDouble + kBoldOn + kWide + "NET  Rs.336.00\n" +
      kNormal + kBoldOff + kDouble + kCentre + "Thank you for visiting!\n" + "Printed: 07/03/2025 21:45\n" +
      "Powered by Zaykora\n" + kLeft + kDouble + kTail;
  EXPECT_EQ(build_bill(order, args, kEvening), expected);
}

TEST(CustomerBillTest, TotalsDiscountAndTaxHalves) {
  // Tax is taken after the discount: 320 - 20 = 300, each half 7.50, net 315.00. A discount given
  // as the text "20" is passed over and the number under discount_amount counts: 290, halves of
  // 7.25, net 304.50. The given rate is split in two, so 12 prints as 6.0% with 19.20 each. Totals
  // that the order brings along have no effect.
  struct Case {
    const char* extra;  // members added to the two-item order
    std::optional<double> rate;
    std::string section;
  } cases[] = {
      {"", std::nullopt, totals("320.00", "", "2.5", "8.00", "336.00")},
      {R"("discountAmount":20,)", std::nullopt, totals("320.00", "20.00", "2.5", "7.50", "315.00")},
      {R"("discountAmount":0,)", std::nullopt, totals("320.00", "", "2.5", "8.00", "336.00")},
      // a negative discount is no discount; one above the subtotal is cut to it: no tax, nothing to pay
      {R"("discountAmount":-10,)", std::nullopt, totals("320.00", "", "2.5", "8.00", "336.00")},
      {R"("discountAmount":400,)", std::nullopt, totals("320.00", "320.00", "2.5", "0.00", "0.00")},
      {R"("discountAmount":"20","discount_amount":30,)", std::nullopt,
       totals("320.00", "30.00", "2.5", "7.25", "304.50")},
      {R"("totalAmount":1,"taxAmount":2,"finalAmount":3,)", std::nullopt,
       totals("320.00", "", "2.5", "8.00", "336.00")},
      {"", 12.0, totals("320.00", "", "6.0", "19.20", "358.40")},
      {"", 0.0, totals("320.00", "", "0.0", "0.00", "320.00")},
      {"", 18.0, totals("320.00", "", "9.0", "28.80", "377.60")},
      {R"("discountAmount":400,)", 0.0, totals("320.00", "320.00", "0.0", "0.00", "0.00")},
  };
  for (const Case& c : cases) {
    // `extra` is put in front of the items member and so brings its own trailing comma.
    const Json order = parse(std::string("{") + c.extra + R"("items":)" + kTwoItems + "}");
    EXPECT_EQ(totals_section(build_bill(order, args_with_rate(c.rate), kEvening)), c.section) << c.extra;
  }
}

// Covers missing and odd values. A missing quantity counts as 1, and so does 2.0, because it is
// not written as an integer; a quantity of 0 stays 0, whatever kotPrintedQuantity says. A missing
// price is 0 and a missing name is UNKNOWN. A quantity of 1000 is not cut: it takes a fourth
// column and pushes the rest of its line to the right.
TEST(CustomerBillTest, ItemLines) {
  struct Case {
    const char* items;
    // Names are padded by characters, not bytes: "CRÈME ₹" has 7 characters and gets 13 spaces,
    // although it takes 10 bytes. Negative figures are multiplied as they are, so -2 at -3.5 shows
    // a rate of -4 and an amount of 7, and 0 at -5 shows 0 without a minus sign.
    std::string lines;
    std::string subtotal;
  } cases[] = {
      {R"([{"name":"Tea","price":20}])", "TEA" + spaces(17) + "  1" + "  " + "     20" + "  " + "      20\n", "20.00"},
      {R"([{"name":"Tea","quantity":2.0,"price":20}])",
       "TEA" + spaces(17) + "  1" + "  " + "     20" + "  " + "      20\n", "20.00"},
      {R"([{"name":"Water","quantity":3}])", "WATER" + spaces(15) + "  3" + "  " + "      0" + "  " + "       0\n",
       "0.00"},
      {R"([{"name":"Tea","quantity":0,"price":20,"kotPrintedQuantity":5}])",
       "TEA" + spaces(17) + "  0" + "  " + "     20" + "  " + "       0\n", "0.00"},
      // ties of the binary value go to the even digit; the totals keep the exact price
      {R"([{"name":"Lassi","quantity":1,"price":99.5}])",
       "LASSI" + spaces(15) + "  1" + "  " + "    100" + "  " + "     100\n", "99.50"},
      {R"([{"name":"Chai","quantity":1,"price":12.5},{"name":"Chai","quantity":1,"price":13.5}])",
       "CHAI" + spaces(16) + "  1" + "  " + "     12" + "  " + "      12\n" + "CHAI" + spaces(16) + "  1" + "  " +
           "     14" + "  " + "      14\n",
       "26.00"},
      {R"([{"name":"Butter Chicken Special Thali","quantity":1000,"price":1}])",
       "BUTTER CHICKEN SPECI"
       "1000"
       "  "
       "      1"
       "  "
       "    1000\n",
       "1000.00"},
      // cut to 20 characters after upper-casing: 20 sharp s become 40 S, of which 20 remain
      {R"([{"name":"ßßßßßßßßßßßßßßßßßßßß","quantity":1,"price":5}])",
       std::string(20, 'S') + "  1" + "  " + "      5" + "  " + "       5\n", "5.00"},
      {R"([{"name":"Crème ₹","quantity":1,"price":5}])",
       "CRÈME ₹" + spaces(13) + "  1" + "  " + "      5" + "  " + "       5\n", "5.00"},
      {R"([{"price":-3.5,"quantity":-2}])", "UNKNOWN" + spaces(13) + " -2" + "  " + "     -4" + "  " + "       7\n",
       "7.00"},
      {R"([{"name":"Tea","quantity":0,"price":-5}])",
       "TEA" + spaces(17) + "  0" + "  " + "     -5" + "  " + "       0\n", "0.00"},
  };
  for (const Case& c : cases) {
    // The empty braces give default arguments, so header and tax take their defaults; only the
    // item lines and the subtotal are compared.
    const std::string bill = build_bill(parse(std::string(R"({"items":)") + c.items + "}"), {}, kEvening);
    EXPECT_EQ(item_lines(bill), c.lines) << c.items;
    // The padding is 48 less the 8 letters of "Subtotal", the 3 of "Rs." and the figure: 32 spaces
    // for 20.00. The substring stops before the newline.
    EXPECT_EQ(bill.substr(bill.find("Subtotal"), bill.find('\n', bill.find("Subtotal")) - bill.find("Subtotal")),
              "Subtotal" + spaces(48 - 8 - 3 - int(c.subtotal.size())) + "Rs." + c.subtotal)
        << c.items;
  }
}

TEST(CustomerBillTest, HeaderDefaultsAndOrdersThatAreNotObjects) {
  // An absent text and an empty one differ: without a name the bill says ZAYKORA and without staff
  // it says Staff, while empty texts print as empty. An empty address, phone or GST number prints
  // no line at all.
  struct Case {
    const char* name;
    // Filled by position: the third value is the restaurant name, the fifth the phone and the
    // eighth the staff name. Changing the order of the members in PrintJobArgs would move these
    // texts to other fields.
    PrintJobArgs args;
    // Items that are not an array, and an order that is not an object, still give a complete bill
    // with no item lines and a zero subtotal.
    const char* order;
    std::string until_rule;  // everything after the size commands up to the first double rule
    // Left empty where only the header matters; the label, item and subtotal checks are then
    // skipped.
    std::string labels;
  } cases[] = {
      {"all absent",
       {},
       R"({"items":{"name":"Tea"}})",
       "ZAYKORA\n" + kNormal + kBoldOff + kLeft,
       "BILL NO: #-" + spaces(21) + "DATE: 07/03/2025\n" + "TABLE: N/A" + spaces(24) + "TIME: 21:45:09\n" +
           "CASHIER: Staff\n"},
      {"empty texts",
       {"p", "{}", "", "", "", "", std::nullopt, ""},
       R"([1])",
       "\n" + kNormal + kBoldOff + kLeft,
       "BILL NO: #-" + spaces(21) + "DATE: 07/03/2025\n" + "TABLE: N/A" + spaces(24) + "TIME: 21:45:09\n" +
           "CASHIER: \n"},
      {"only a phone",
       {"p", "{}", "Café Ñ", std::nullopt, "98", std::nullopt, std::nullopt, std::nullopt},
       "{}",
       "CAFÉ Ñ\n" + kNormal + kBoldOff + "Tel: 98\n" + kLeft,
       ""},
  };
  for (const Case& c : cases) {
    const std::string bill = build_bill(parse(c.order), c.args, kEvening);
    const std::string head = kInit + kCentre + kBoldOn + kTallWide;
    // The later slices start at the end of `head`, so a bill that begins differently ends the test
    // here.
    ASSERT_EQ(bill.substr(0, head.size()), head) << c.name;
    EXPECT_EQ(bill.substr(head.size(), bill.find(kDouble) - head.size()), c.until_rule) << c.name;
    if (!c.labels.empty()) {
      EXPECT_EQ(bill.substr(bill.find(kDouble) + kDouble.size(), c.labels.size()), c.labels) << c.name;
      EXPECT_EQ(item_lines(bill), "") << c.name;
      // "Subtotal" and "Rs.0.00" take 8 + 7 of the 48 columns, which leaves 33 spaces.
      EXPECT_NE(bill.find("Subtotal" + spaces(33) + "Rs.0.00\n"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace zk

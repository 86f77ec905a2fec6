// The bill in the PAISA and RUPEE rounding modes and its UPI payment QR code, with a fixed clock.
#include <gtest/gtest.h>

#include <string>

#include "common/money.h"
#include "host/printing/customer_bill.h"
#include "host/tests/printing_test_support.h"

namespace zk {
namespace {

using namespace std::string_literals;
using namespace printing_test;

// Compares the bytes from build_bill with text put together by hand, for bills whose money is
// rounded to the paisa or to the whole rupee. Two tests check a whole bill, one checks just the
// totals block over many discounts and rates, and the last checks when a payment code appears and
// what it holds. The helpers below rebuild the printer's layout independently of build_bill, so a
// layout change there has to be repeated here.
const std::string kWide = "\x1B\x21\x20"s;
// Year, month, day, hour, minute, second; it prints day first, as 07/03/2025 and 21:45:09.
const LocalDateTime kEvening{2025, 3, 7, 21, 45, 9};

// Left text, spaces, right text ending at column 48.
std::string line(const std::string& left, const std::string& right) {
  // size() counts bytes, so both texts must be plain ASCII for the padding to reach column 48.
  // "Subtotal" and "Rs.325.50" take 8 + 9, which leaves 31 spaces.
  return left + spaces(48 - int(left.size() + right.size())) + right + "\n";
}

// The literals are split after a hex escape because an escape takes in every hex digit that
// follows, and the digits of "1A2" would be swallowed. The s suffix keeps the zero bytes, at which
// a plain C string would end.
std::string qr(const std::string& data) {
  // The length field counts the three bytes "1P0" as well as the data, and goes out low byte
  // first: 300 bytes of data give 303, sent as 47 and 1.
  const std::size_t n = data.size() + 3;
  return "\x1D(k\x04\x00"
         "1A2\x00"s +
         "\x1D(k\x03\x00"
         "1C\x06"s +
         "\x1D(k\x03\x00"
         "1E1"s +
         "\x1D(k"s + char(n & 0xFF) + char(n >> 8) + "1P0" + data +
         "\x1D(k\x03\x00"
         "1Q0"s;
}

const std::string kFooter =
    "Thank you for visiting!\n"s + "Printed: 07/03/2025 21:45\n" + "Powered by Zaykora\n" + kLeft + kDouble + kTail;
// The item table is 42 columns wide, not 48: name 20, quantity 3, rate 7 and amount 8, with two
// spaces before the rate and before the amount. The numbers are right-aligned under these
// headings.
const std::string kColumnHeader =
    kSingle + kBoldOn + "ITEM" + spaces(16) + "QTY" + spaces(5) + "RATE" + spaces(7) + "AMT\n" + kBoldOff + kSingle;

TEST(BillRoundingTest, PaisaBillWithUpiQrCodeByteForByte) {
  PrintJobArgs args;
  args.restaurant_name = "Spice Route";
  args.restaurant_address = "12 MG Road, Pune";
  args.restaurant_phone = "020-5551234";
  args.gst_number = "27ABCDE1234F1Z5";
  args.staff_name = "Ravi";
  args.upi_id = "spiceroute@okaxis";
  args.rounding_mode = RoundingMode::kPaisa;
  const Json order = parse(R"({"billNumber":57,"tableName":"T2","status":"PENDING","items":[
      {"name":"Paneer Tikka","quantity":2,"price":120},{"name":"Lassi","quantity":1,"price":85.5}]})");
  const std::string expected =
      kInit + kCentre + kBoldOn + kTallWide + "SPICE ROUTE\n" + kNormal + kBoldOff + "12 MG Road, Pune\n" +
      "Tel: 020-5551234\n" + "GSTIN: 27ABCDE1234F1Z5\n" + "SAC: 996331\n" + kLeft + kDouble + "BILL NO: #57" +
      spaces(20) + "DATE: 07/03/2025\n" + "TABLE: T2" + spaces(25) + "TIME: 21:45:09\n" + "CASHIER: Ravi\n" +
      kColumnHeader + "PANEER TIKKA" + spaces(8) + "  2" + "  " + "    120" + "  " + "     240\n" + "LASSI" +
      spaces(15) + "  1" + "  " + "     86" + "  " + "      86\n" +  // 85.5: the tie goes to even
      kSingle + "Subtotal" + spaces(31) + "Rs.325.50\n" + "CGST (2.5%)" + spaces(30) + "Rs.8.14\n" + "SGST (2.5%)" +
      spaces(30) + "Rs.8.14\n" + kDouble + kBoldOn + kWide + "NET  Rs.341.78\n" + kNormal + kBoldOff + kDouble +
      kCentre + "Scan & pay with UPI\n" +
      qr("upi://pay?pa=spiceroute%40okaxis&pn=Spice%20Route&am=341.78&cu=INR&tn=Bill%2057") + kFooter;
  EXPECT_EQ(hex(build_bill(order, args, kEvening)), hex(expected));
}

// The items come to 299 + 105.75 = 404.75, and two halves of 24.29 make 453.33, so the round-off
// is -0.33. The amount 299 comes from the exact price 149.5, not from the printed rate of 150.
// Without a UPI ID the footer follows the rule directly.
TEST(BillRoundingTest, RupeeBillWithRoundOffByteForByte) {
  PrintJobArgs args;
  args.gst_percent = 12;
  args.rounding_mode = RoundingMode::kRupee;
  const Json order = parse(R"({"billNumber":"OFF-17","table":{"number":"T4"},"items":[
      {"menuItem":{"name":"Dal Makhani"},"quantity":2,"price":149.5},{"name":"Butter Naan","quantity":3,"price":35.25}]})");
  const std::string expected =
      kInit + kCentre + kBoldOn + kTallWide + "ZAYKORA\n" + kNormal + kBoldOff + kLeft + kDouble + "BILL NO: #OFF-17" +
      spaces(16) + "DATE: 07/03/2025\n" + "TABLE: T4" + spaces(25) + "TIME: 21:45:09\n" + "CASHIER: Staff\n" +
      kColumnHeader + "DAL MAKHANI" + spaces(9) + "  2" + "  " + "    150" + "  " + "     299\n" + "BUTTER NAAN" +
      spaces(9) + "  3" + "  " + "     35" + "  " + "     106\n" + kSingle + "Subtotal" + spaces(31) + "Rs.404.75\n" +
      "CGST (6.0%)" + spaces(29) + "Rs.24.29\n" +  // 24.285 rounds half away from zero
      "SGST (6.0%)" + spaces(29) + "Rs.24.29\n" + "Round Off" + spaces(31) + "-Rs.0.33\n" + kDouble + kBoldOn + kWide +
      "NET  Rs.453.00\n" + kNormal + kBoldOff + kDouble + kCentre + kFooter;
  EXPECT_EQ(hex(build_bill(order, args, kEvening)), hex(expected));
}

// From the Subtotal line to the NET line, both included.
std::string totals_section(const std::string& bill) {
  // Cutting out this block keeps header and item lines out of the comparison, so a failing case
  // shows just its figures. The + 1 takes in the newline that ends the NET line.
  const auto begin = bill.find("Subtotal");
  const auto end = bill.find('\n', bill.find("NET  Rs."));
  return bill.substr(begin, end + 1 - begin);
}

// `rate` is the rate of one tax half, so "2.5" stands for 5% in all. An empty discount or
// round-off leaves out its line. The round-off text brings its own sign and "Rs.", because it can
// go either way; the other amounts get theirs here.
std::string totals(const std::string& subtotal, const std::string& discount, const std::string& rate,
                   const std::string& half, const std::string& round_off, const std::string& net) {
  std::string s = line("Subtotal", "Rs." + subtotal);
  if (!discount.empty()) s += line("Discount", "-Rs." + discount);
  s += line("CGST (" + rate + "%)", "Rs." + half) + line("SGST (" + rate + "%)", "Rs." + half);
  if (!round_off.empty()) s += line("Round Off", round_off);
  return s + kDouble + kBoldOn + kWide + "NET  Rs." + net + "\n";
}

TEST(BillRoundingTest, PaiseTotalsFromTheOrdersDiscountAmount) {
  // Lassi has no quantity and counts as one, so the subtotal is 240 + 85.50 = 325.50.
  const char* kItems = R"("items":[{"name":"Paneer Tikka","quantity":2,"price":120},{"name":"Lassi","price":85.5}])";
  // In rupee mode the round-off line is printed even when it is Rs.0.00; in paisa mode there is
  // none. At rate 0 the net of 325.50 is a tie and goes up to 326.00. At 18% each half is 29.295,
  // rounded to 29.30, so 384.10 becomes 384.00 with a round-off of -0.10. A discount of 32.554 is
  // itself rounded to 32.55 before it is used.
  const struct {
    const char* extra;
    RoundingMode mode;
    std::optional<double> rate;
    std::string section;
  } cases[] = {
      {"", RoundingMode::kPaisa, std::nullopt, totals("325.50", "", "2.5", "8.14", "", "341.78")},
      {"", RoundingMode::kRupee, std::nullopt, totals("325.50", "", "2.5", "8.14", "Rs.0.22", "342.00")},
      // 292.95 taxable: each half 7.32375 rounds to 7.32
      {R"("discountAmount":32.55,)", RoundingMode::kPaisa, std::nullopt,
       totals("325.50", "32.55", "2.5", "7.32", "", "307.59")},
      {R"("discount_amount":32.554,)", RoundingMode::kPaisa, std::nullopt,
       totals("325.50", "32.55", "2.5", "7.32", "", "307.59")},
      // a negative discount is no discount; one above the subtotal is cut to it: no tax, nothing to pay
      {R"("discountAmount":-10,)", RoundingMode::kPaisa, std::nullopt,
       totals("325.50", "", "2.5", "8.14", "", "341.78")},
      {R"("discountAmount":400,)", RoundingMode::kPaisa, std::nullopt,
       totals("325.50", "325.50", "2.5", "0.00", "", "0.00")},
      {R"("discountAmount":400,)", RoundingMode::kRupee, std::nullopt,
       totals("325.50", "325.50", "2.5", "0.00", "Rs.0.00", "0.00")},
      {"", RoundingMode::kRupee, 0.0, totals("325.50", "", "0.0", "0.00", "Rs.0.50", "326.00")},
      {"", RoundingMode::kRupee, 18.0, totals("325.50", "", "9.0", "29.30", "-Rs.0.10", "384.00")},
      // the order's own figures are not read
      {R"("totalAmount":1,"taxAmount":2,"finalAmount":3,"roundOffAmount":4,)", RoundingMode::kPaisa, std::nullopt,
       totals("325.50", "", "2.5", "8.14", "", "341.78")},
  };
  for (const auto& c : cases) {
    PrintJobArgs args;
    args.gst_percent = c.rate;
    args.rounding_mode = c.mode;
    // Each non-empty `extra` ends in a comma because the items member follows it.
    const Json order = parse(std::string("{") + c.extra + kItems + "}");
    EXPECT_EQ(totals_section(build_bill(order, args, kEvening)), c.section) << c.extra << int(c.mode);
  }
  // The quantity still fits a signed 64-bit integer; it is the product of about 9e48 that cannot
  // be held as money, and the bill must be refused rather than printed with a wrong sum.
  const Json absurd = parse(R"({"items":[{"name":"X","quantity":9000000000000000000,"price":1e30}]})");
  PrintJobArgs paisa;
  paisa.rounding_mode = RoundingMode::kPaisa;
  EXPECT_THROW(build_bill(absurd, paisa, kEvening), MoneyOutOfRange);
}

TEST(BillRoundingTest, TheQrCodeIsOnlyForABillStillToBePaid) {
  // 2 x 120 + 80 = 320, plus two tax halves of 8.00, gives 336.00. With no restaurant name the
  // payee is Zaykora, and "@" and the space are percent-encoded.
  const std::string kNet336 = "upi://pay?pa=spice%40ybl&pn=Zaykora&am=336.00&cu=INR&tn=Bill%2057";
  const struct {
    const char* name;
    const char* order_members;  // added to a 2 x 120 + 80 order
    std::optional<std::string> upi_id;
    RoundingMode mode;
    std::optional<std::string> restaurant_name;
    std::string qr_data;  // empty: no QR section
  } cases[] = {
      {"pending, unrounded figures", R"("billNumber":57,"status":"PENDING",)", "spice@ybl", RoundingMode::kNone,
       std::nullopt, kNet336},
      {"no status", R"("billNumber":57,)", "spice@ybl", RoundingMode::kNone, std::nullopt, kNet336},
      {"completed", R"("billNumber":57,"status":"COMPLETED",)", "spice@ybl", RoundingMode::kPaisa, std::nullopt, ""},
      {"no UPI ID", R"("billNumber":57,)", std::nullopt, RoundingMode::kPaisa, std::nullopt, ""},
      {"empty UPI ID", R"("billNumber":57,)", "", RoundingMode::kPaisa, std::nullopt, ""},
      {"net of zero", R"("discountAmount":320,)", "spice@ybl", RoundingMode::kPaisa, std::nullopt, ""},
      {"discount above the subtotal", R"("discountAmount":400,)", "spice@ybl", RoundingMode::kRupee, std::nullopt, ""},
      {"label from the id, name and amount encoded", R"("id":"a1b2c3d4-e5f6","discountAmount":0.33,)", "spice@ybl",
       RoundingMode::kRupee, "Café & Co",
       "upi://pay?pa=spice%40ybl&pn=Caf%C3%A9%20%26%20Co&am=336.00&cu=INR&tn=Bill%20a1b2c3d4"},
      // too long for a QR code: the bill prints without one
      {"name past the QR limit", R"("billNumber":57,)", "spice@ybl", RoundingMode::kPaisa, std::string(2300, 'A'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json order = parse(std::string("{") + c.order_members +
                             R"("items":[{"name":"Dosa","quantity":2,"price":120},{"name":"Coffee","price":80}]})");
    PrintJobArgs args;
    args.upi_id = c.upi_id;
    args.rounding_mode = c.mode;
    args.restaurant_name = c.restaurant_name;
    const std::string bill = build_bill(order, args, kEvening);
    PrintJobArgs without = args;
    // The same order without a UPI ID is the reference. Where no code is expected the two bills
    // must be identical, so a stray caption or control byte fails too.
    without.upi_id.reset();
    std::string plain = build_bill(order, without, kEvening);
    if (!c.qr_data.empty()) {
      const std::string footer = kDouble + kCentre + "Thank you";
      // The code belongs after the rule and the centring command and before the thank-you line, so
      // it is printed centred. rfind takes the last match, which is the one at the foot of the
      // bill.
      plain.insert(plain.rfind(footer) + kDouble.size() + kCentre.size(), "Scan & pay with UPI\n" + qr(c.qr_data));
    }
    EXPECT_EQ(hex(bill), hex(plain));
  }
}

}  // namespace
}  // namespace zk

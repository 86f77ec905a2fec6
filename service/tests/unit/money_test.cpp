// The bill as the service stores it: the shared table of cases (the terminal's engine in common/ and the
// interface check the same file) through the coupon percent, in rupees; NONE keeps the unrounded figures.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "service/core/money.h"

namespace zk::service {
namespace {

using nlohmann::json;

// Checks price_bill and format_rupees against fixed figures. The first test reads JSON cases
// through load_cases, which records an unreadable file as a failure and then lets the parse throw,
// and prices each case under two rounding modes. The others check digit grouping and hold the
// unrounded mode to what price_order returns.
json load_cases() {
  std::ifstream in(ZK_MONEY_CASES);
  EXPECT_TRUE(in) << "cannot read " << ZK_MONEY_CASES;
  return json::parse(in);
}

TEST(Money, SharedTableOfCasesInBothModes) {
  const json table = load_cases();
  // A table cut short would let the loop below pass with little or nothing checked.
  ASSERT_GE(table.at("cases").size(), 10u);
  for (const auto& c : table.at("cases")) {
    std::vector<PricedLine> lines;
    for (const auto& l : c.at("lines"))
      lines.push_back({l.at("price").get<double>(), l.at("quantity").get<std::int64_t>()});
    for (const auto& [key, mode] :
         {std::pair{"paisa", RoundingMode::kPaisa}, std::pair{"rupee", RoundingMode::kRupee}}) {
      const auto& want = c.at(key);
      const auto got = price_bill(lines, c.at("discountPercent").get<double>(), c.at("gstRate").get<double>(), mode);
      const std::string where = c.at("name").get<std::string>() + " / " + key;
      // The table holds whole paise. One division by 100 gives the double nearest to the written
      // amount, so the exact comparisons below also catch a figure that carries leftover binary
      // error.
      auto rupees = [&](const char* figure) { return static_cast<double>(want.at(figure).get<std::int64_t>()) / 100; };
      EXPECT_EQ(got.subtotal, rupees("subtotal")) << where;
      EXPECT_EQ(got.discount, rupees("discount")) << where;
      EXPECT_EQ(got.cgst, rupees("cgst")) << where;
      EXPECT_EQ(got.sgst, rupees("sgst")) << where;
      EXPECT_EQ(got.tax, rupees("tax")) << where;
      EXPECT_EQ(got.round_off, rupees("roundOff")) << where;
      EXPECT_EQ(got.total, rupees("net")) << where;
      EXPECT_EQ(got.gst_rate, c.at("gstRate").get<double>()) << where;
    }
  }
}

TEST(Money, RupeesAreWrittenWithIndianDigitGroups) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "₹0.00"},
      {5, "₹0.05"},
      {12600, "₹126.00"},
      {21578, "₹215.78"},
      {100000, "₹1,000.00"},
      {12345678, "₹1,23,456.78"},
      {1234567890, "₹1,23,45,678.90"},
      {-21578, "-₹215.78"},
  };
  // The last three rupee digits form one group and the digits before them go in pairs: 12345678
  // paise is 123456.78, written 1,23,456.78. A minus sign goes before the currency sign.
  for (const auto& [paise, text] : cases) EXPECT_EQ(format_rupees(paise), text) << paise;
}

TEST(Money, NoneModeKeepsTodaysUnroundedFigures) {
  const std::vector<PricedLine> lines = {{120, 2}, {85.5, 1}};
  const auto today = price_order(lines, 10, 5);
  const auto bill = price_bill(lines, 10, 5, RoundingMode::kNone);
  // Exact equality on doubles means both functions must do the arithmetic the same way, not merely
  // land close.
  EXPECT_EQ(bill.subtotal, today.subtotal);
  EXPECT_EQ(bill.discount, today.discount);
  EXPECT_EQ(bill.tax, today.tax);
  EXPECT_EQ(bill.total, today.total);
  EXPECT_EQ(bill.cgst, today.tax / 2);
  EXPECT_EQ(bill.sgst, today.tax / 2);
  EXPECT_EQ(bill.round_off, 0);
  // Subtotal 325.50 at 5% gives 16.275 of tax, so each half is 8.1375 and rounds to 8.14. The sum
  // 325.50 + 16.28 = 341.78 goes to 342, leaving a round-off of 0.22.
  const auto rupee = price_bill(lines, 0, 5, RoundingMode::kRupee);
  EXPECT_DOUBLE_EQ(rupee.total, 342.00);
  EXPECT_DOUBLE_EQ(rupee.round_off, 0.22);
  EXPECT_DOUBLE_EQ(rupee.cgst, 8.14);
}

}  // namespace
}  // namespace zk::service

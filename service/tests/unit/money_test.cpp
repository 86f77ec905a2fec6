// Bill figures in paise: the shared table of cases (the terminal and the interface check the same file), and
// how prices and rates are read from their decimal text.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "service/core/money.h"

namespace zk::service {
namespace {

using nlohmann::json;

json load_cases() {
  std::ifstream in(ZK_MONEY_CASES);
  EXPECT_TRUE(in) << "cannot read " << ZK_MONEY_CASES;
  return json::parse(in);
}

TEST(Money, SharedTableOfCasesInBothModes) {
  const json table = load_cases();
  ASSERT_GE(table.at("cases").size(), 10u);
  for (const auto& c : table.at("cases")) {
    std::vector<PricedLine> lines;
    for (const auto& l : c.at("lines"))
      lines.push_back({l.at("price").get<double>(), l.at("quantity").get<std::int64_t>()});
    for (const auto& [key, mode] : {std::pair{"paisa", RoundingMode::paisa}, std::pair{"rupee", RoundingMode::rupee}}) {
      const auto& want = c.at(key);
      const auto got =
          price_in_paise(lines, c.at("discountPercent").get<double>(), c.at("gstRate").get<double>(), mode);
      const std::string where = c.at("name").get<std::string>() + " / " + key;
      EXPECT_EQ(got.subtotal, want.at("subtotal").get<std::int64_t>()) << where;
      EXPECT_EQ(got.discount, want.at("discount").get<std::int64_t>()) << where;
      EXPECT_EQ(got.taxable, want.at("taxable").get<std::int64_t>()) << where;
      EXPECT_EQ(got.cgst, want.at("cgst").get<std::int64_t>()) << where;
      EXPECT_EQ(got.sgst, want.at("sgst").get<std::int64_t>()) << where;
      EXPECT_EQ(got.tax, want.at("tax").get<std::int64_t>()) << where;
      EXPECT_EQ(got.round_off, want.at("roundOff").get<std::int64_t>()) << where;
      EXPECT_EQ(got.net, want.at("net").get<std::int64_t>()) << where;
    }
  }
}

TEST(Money, DecimalsAreReadFromTheirShortestText) {
  struct Case {
    double value;
    int places;
    std::int64_t scaled;
  };
  const std::vector<Case> cases = {
      {85.5, 2, 8550},   {0.01, 2, 1},   {10.2, 2, 1020},        {1.005, 2, 101},  // 1.005 is 1.00499... in binary
      {-1.005, 2, -101}, {0.125, 2, 13}, {0.0049, 2, 0},         {12.5, 4, 125000},
      {1e-05, 4, 0},     {5e-05, 4, 1},  {99999.99, 2, 9999999}, {0, 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scaled_decimal(c.value, c.places), c.scaled) << c.value;
  EXPECT_EQ(scaled_decimal(1e300, 2), std::nullopt);
  EXPECT_EQ(scaled_decimal(std::nan(""), 2), std::nullopt);
}

TEST(Money, HalvesRoundAwayFromZero) {
  struct Case {
    long long num, den, quotient;
  };
  const std::vector<Case> cases = {{5, 10, 1},  {-5, 10, -1},  {4, 10, 0}, {-14, 10, -1},
                                   {15, 10, 2}, {-25, 10, -3}, {7, 2, 4},  {0, 3, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<long long>(divide_half_away(c.num, c.den)), c.quotient) << c.num << "/" << c.den;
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
  for (const auto& [paise, text] : cases) EXPECT_EQ(format_rupees(paise), text) << paise;
}

TEST(Money, RoundingModeNames) {
  for (auto m : {RoundingMode::none, RoundingMode::paisa, RoundingMode::rupee})
    EXPECT_EQ(parse_rounding_mode(rounding_mode_name(m)), m);
  EXPECT_EQ(parse_rounding_mode("paisa"), std::nullopt);
  EXPECT_EQ(parse_rounding_mode(""), std::nullopt);
}

TEST(Money, NoneModeKeepsTodaysUnroundedFigures) {
  const std::vector<PricedLine> lines = {{120, 2}, {85.5, 1}};
  const auto today = price_order(lines, 10, 5);
  const auto bill = price_bill(lines, 10, 5, RoundingMode::none);
  EXPECT_EQ(bill.subtotal, today.subtotal);
  EXPECT_EQ(bill.discount, today.discount);
  EXPECT_EQ(bill.tax, today.tax);
  EXPECT_EQ(bill.total, today.total);
  EXPECT_EQ(bill.cgst, today.tax / 2);
  EXPECT_EQ(bill.sgst, today.tax / 2);
  EXPECT_EQ(bill.round_off, 0);
  const auto rupee = price_bill(lines, 0, 5, RoundingMode::rupee);
  EXPECT_DOUBLE_EQ(rupee.total, 342.00);
  EXPECT_DOUBLE_EQ(rupee.round_off, 0.22);
  EXPECT_DOUBLE_EQ(rupee.cgst, 8.14);
}

}  // namespace
}  // namespace zk::service

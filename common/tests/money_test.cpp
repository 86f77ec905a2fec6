// Bill figures in paise: the shared table of cases in both rounding modes (the interface checks the same
// file), the edges of the decimal conversion and the 128-bit range, and the rounding modes' names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "common/money.h"

namespace zk {
namespace {

using nlohmann::json;

// Gives GoogleTest a printable form of an amount, so a failed comparison shows both figures.
std::string text(Paise p) { return paise_text(p); }

TEST(BillMoneyTest, EveryCaseOfTheSharedTableInBothModes) {
  std::ifstream in(ZK_MONEY_CASES_PATH);
  ASSERT_TRUE(in) << "cannot read " << ZK_MONEY_CASES_PATH;
  const json table = json::parse(in);
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(table.at("cases").empty());
  for (const json& c : table.at("cases")) {
    std::vector<BillLine> lines;
    for (const json& line : c.at("lines")) {
      lines.push_back({line.at("price").get<double>(), line.at("quantity").get<std::int64_t>()});
    }
    const Paise subtotal = subtotal_paise(lines);
    // Subtotal and discount are worked out once per case, since neither takes the rounding mode;
    // only bill_money does.
    const Paise discount = coupon_discount(subtotal, c.at("discountPercent").get<double>());
    // The first of each pair is the key of the expected figures in the table, not a name that
    // parse_rounding_mode accepts.
    for (const auto& [key, mode] :
         {std::pair{"paisa", RoundingMode::kPaisa}, std::pair{"rupee", RoundingMode::kRupee}}) {
      // Adds the case name and mode to each failure message inside this block, as the checks below
      // are the same for all cases.
      SCOPED_TRACE(c.at("name").get<std::string>() + " / " + key);
      const json& want = c.at(key);
      const BillMoney m = bill_money(subtotal, discount, c.at("gstRate").get<double>(), mode);
      // Compared as texts: GoogleTest cannot print 128-bit integers.
      EXPECT_EQ(text(m.subtotal), text(want.at("subtotal").get<std::int64_t>()));
      EXPECT_EQ(text(m.discount), text(want.at("discount").get<std::int64_t>()));
      EXPECT_EQ(text(m.taxable), text(want.at("taxable").get<std::int64_t>()));
      EXPECT_EQ(text(m.cgst), text(want.at("cgst").get<std::int64_t>()));
      EXPECT_EQ(text(m.sgst), text(want.at("sgst").get<std::int64_t>()));
      EXPECT_EQ(text(m.tax), text(want.at("tax").get<std::int64_t>()));
      EXPECT_EQ(text(m.round_off), text(want.at("roundOff").get<std::int64_t>()));
      EXPECT_EQ(text(m.net), text(want.at("net").get<std::int64_t>()));
    }
  }
}

TEST(BillMoneyTest, PricesBecomePaiseFromTheirShortestDecimalText) {
  const struct {
    double rupees;
    std::string paise;
  } cases[] = {
      {85.5, "85.50"},
      {0.01, "0.01"},
      {0.005, "0.01"},
      {-0.005, "-0.01"},
      {0.0049, "0.00"},
      {1.005, "1.01"},  // the double is 1.00499999999999989..., its shortest text 1.005
      {10.195, "10.20"},
      {-0.0, "0.00"},
      {1e-300, "0.00"},
      {99999.99, "99999.99"},
      {1e30, "1000000000000000000000000000000.00"},
      {123456789012345680000.0, "123456789012345680000.00"},
      {5e-3, "0.01"},
      {5e-4, "0.00"},
      {-85.5, "-85.50"},
  };
  // Half a paisa rounds away from zero on both sides: 0.005 is 0.5 paise and becomes 1, while
  // 0.0049 is 0.49 and becomes 0. Negative zero must print without a sign.
  for (const auto& c : cases) EXPECT_EQ(text(to_paise(c.rupees)), c.paise) << c.rupees;
  // scaled_decimal reports a value it cannot convert through an empty result, whereas to_paise
  // below throws.
  EXPECT_FALSE(scaled_decimal(1e35, 2));
  EXPECT_FALSE(scaled_decimal(std::numeric_limits<double>::infinity(), 2));
  EXPECT_EQ(text(*scaled_decimal(12.34565, 4)), "1234.57");  // 123456.5 rounds away to 123457
  EXPECT_THROW(to_paise(1e300), MoneyOutOfRange);

  // Percents and rates are read to 4 places, by the same rule.
  const struct {
    double value;
    int places;
    std::string scaled;  // as paise_text shows the scaled integer
  } places[] = {
      {0.125, 2, "0.13"}, {12.5, 4, "1250.00"}, {1e-05, 4, "0.00"}, {5e-05, 4, "0.01"}, {0, 2, "0.00"},
  };
  // paise_text puts the point before the last two digits whatever the scale. So 12.5 read to 4
  // places is 125000 and shows as "1250.00", and 0.125 read to 2 places is 12.5, rounds to 13 and
  // shows as "0.13".
  for (const auto& c : places) EXPECT_EQ(text(*scaled_decimal(c.value, c.places)), c.scaled) << c.value;
  EXPECT_FALSE(scaled_decimal(std::nan(""), 2));
}

TEST(BillMoneyTest, RoundingAndTextsAroundZeroAndAtTheEdgesOfTheRange) {
  // The arguments are a numerator and a denominator, and the result counts paise: 5/10 is 0.5 and
  // rounds to 1, shown as "0.01". Likewise -15/10 is -1.5 and gives -2, 7/2 is 3.5 and gives 4,
  // but 4/10 gives 0.
  EXPECT_EQ(text(round_half_away(5, 10)), "0.01");
  EXPECT_EQ(text(round_half_away(-5, 10)), "-0.01");
  EXPECT_EQ(text(round_half_away(4, 10)), "0.00");
  EXPECT_EQ(text(round_half_away(-15, 10)), "-0.02");
  EXPECT_EQ(text(round_half_away(-25, 10)), "-0.03");
  EXPECT_EQ(text(round_half_away(7, 2)), "0.04");
  EXPECT_EQ(text(round_half_away(0, 3)), "0.00");
  EXPECT_EQ(text(0), "0.00");
  EXPECT_EQ(text(-7), "-0.07");
  EXPECT_EQ(text(-123456), "-1234.56");
  const Paise largest = std::numeric_limits<Paise>::max();
  EXPECT_EQ(text(largest), "1701411834604692317316873037158841057.27");
  // The lowest value has no positive counterpart in the type, so its text cannot be made by simply
  // negating it first. It is written as -largest - 1 because negating largest + 1 would overflow.
  EXPECT_EQ(text(-largest - 1), "-1701411834604692317316873037158841057.28");

  // Line amounts and sums past 2^127 fail instead of wrapping around.
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  // A single line is enough to overflow here: 1e32 paise times about 9.2e18.
  EXPECT_THROW(subtotal_paise({{1e30, most}}), MoneyOutOfRange);
  // Each line comes to about 9.2e37 paise and fits below the limit of about 1.7e38, but two of
  // them make 1.84e38, so it is the sum that throws. The next check shows that one such line alone
  // is accepted.
  EXPECT_THROW(subtotal_paise({{1e17, most}, {1e17, most}}), MoneyOutOfRange);
  EXPECT_EQ(text(subtotal_paise({{1e17, most}})), "922337203685477580700000000000000000.00");
  // Taking away a discount of -largest would double the amount.
  EXPECT_THROW(bill_money(largest, -largest, 5, RoundingMode::kPaisa), MoneyOutOfRange);
  // The net would be 1.28 times half the range and would fit, so this checks that the working
  // values are held to the range too, not just the results.
  EXPECT_THROW(bill_money(largest / 2, 0, 28, RoundingMode::kPaisa), MoneyOutOfRange);
}

TEST(BillMoneyTest, RoundingModeNamesReadBack) {
  for (const RoundingMode mode : {RoundingMode::kNone, RoundingMode::kPaisa, RoundingMode::kRupee}) {
    EXPECT_EQ(parse_rounding_mode(rounding_mode_name(mode)), mode);
  }
  // Names are matched by case, and an unknown or empty name gives nothing rather than a default
  // mode.
  EXPECT_EQ(parse_rounding_mode("paisa"), std::nullopt);
  EXPECT_EQ(parse_rounding_mode(""), std::nullopt);
}

}  // namespace
}  // namespace zk

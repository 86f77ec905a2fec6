// Number texts: fixed decimals and the shortest decimal.
#include <gtest/gtest.h>

#include <string>

#include "host/text/decimal_text.h"

namespace zk {
namespace {

TEST(DecimalTextTest, FixedDecimalsRoundTiesOfTheBinaryValueToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5, 0, "12"},
      {13.5, 0, "14"},
      {99.5, 0, "100"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},  // 2.675 is just below the tie in binary
      {1.005, 2, "1.00"},
      {320, 2, "320.00"},
      {7.5, 2, "7.50"},
      {2.5, 1, "2.5"},
      {6, 1, "6.0"},
      {-12.5, 0, "-12"},
      {-3.15, 2, "-3.15"},
      {-0.004, 2, "-0.00"},
      {1234567.891, 2, "1234567.89"},
      {-0.0, 2, "0.00"},
      {-0.0, 0, "0"},  // a negative zero is zero, printed without a sign
      {1e21, 0, "1000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_decimals(c.value, c.decimals), c.text) << c.value;
}

// Plain digits come out at both ends of the range: 1.5e-7 is written with six zeros after the
// point and 1e21 with all its 22 digits. Whole numbers get no decimal point, and negative zero
// loses its sign.
TEST(DecimalTextTest, ShortestDecimalNeverUsesAnExponent) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {150.0, "150"},
      {157.5, "157.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-42.25, "-42.25"},
      {0, "0"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest_decimal(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace zk

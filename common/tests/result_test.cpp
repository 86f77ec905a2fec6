/*
 * Exercises Result through small functions that pass failures up with the ZK_TRY macros, then
 * checks that a text value and an error text stay distinct.
 */
#include <gtest/gtest.h>

#include "common/result.h"

namespace zk {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return failure(std::to_string(n) + " is odd");
  return n / 2;
}

// Halves twice; the first failure is passed on unchanged.
Result<int> quarter(int n) {
  ZK_TRY_ASSIGN(const int h, half(n));
  return half(h);
}

// Drops the halved value and keeps only success or failure.
Result<void> check_even(int n) {
  ZK_TRY(half(n));
  return {};
}

TEST(Result, PassesTheFirstErrorOn) {
  struct Case {
    int n;
    bool ok;
    int value;
    std::string error;
  };
  // 12 halves to 6 and 3; 6 fails at the second halving, on 3; 5 fails at the first.
  for (const auto& c : {Case{12, true, 3, ""}, Case{6, false, 0, "3 is odd"}, Case{5, false, 0, "5 is odd"}}) {
    const auto result = quarter(c.n);
    ASSERT_EQ(result.ok(), c.ok) << c.n;
    EXPECT_EQ(result.error(), c.error) << c.n;
    if (c.ok) {
      EXPECT_EQ(*result, c.value);
    }
    const auto checked = check_even(c.n);
    // check_even halves once, so 6 passes here although quarter(6) fails.
    EXPECT_EQ(checked.ok(), c.n % 2 == 0);
  }
}

TEST(Result, TellsATextValueFromAnError) {
  const Result<std::string> value = std::string("Bill sent to printer!");
  const Result<std::string> error = failure("Print job failed");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "Bill sent to printer!");
  EXPECT_TRUE(value.error().empty());
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "Print job failed");
  EXPECT_THROW((void)error.value(), std::bad_variant_access);
}

}  // namespace
}  // namespace zk

#include <gtest/gtest.h>

#include "service/core/rules.h"

using namespace zk::service;

TEST(Pricing, CouponThenGstOnDiscountedAmount) {
  auto t = price_order({{100, 2}}, 10, 5);
  EXPECT_DOUBLE_EQ(t.subtotal, 200);
  EXPECT_DOUBLE_EQ(t.discount, 20);
  EXPECT_DOUBLE_EQ(t.tax, 9);
  EXPECT_DOUBLE_EQ(t.total, 189);
}

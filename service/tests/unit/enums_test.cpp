// The fixed vocabularies: every value reads back from its text, and nothing but the exact text is accepted.
#include <gtest/gtest.h>

#include "service/core/enums.h"

namespace zk::service {
namespace {

// E is deduced from the parser's return type, so a call names only the parser. The values come
// from the EnumTexts table itself, which means a value added there is covered without touching
// this test.
template <class E>
void expect_round_trip(std::optional<E> (*parse)(std::string_view)) {
  for (const auto& [value, name] : EnumTexts<E>::values) {
    // Compares the characters, not the pointers.
    EXPECT_STREQ(to_text(value), name);
    EXPECT_EQ(parse(to_text(value)), value) << name;
  }
}

TEST(Enums, TextsRoundTripAndOnlyExactSpellingsParse) {
  expect_round_trip(&parse_order_status);
  expect_round_trip(&parse_payment_method);
  expect_round_trip(&parse_table_status);
  expect_round_trip(&parse_role);

  // One flag per parser. Each text goes through all four, so a word of one vocabulary must also be
  // refused by the other three.
  struct Case {
    std::string_view text;
    bool order_status, payment_method, table_status, role;
  };
  // The refused rows vary case, add a space on either side, or come close to a real word. The last
  // has an explicit length of 5, so its view includes the NUL; a parser that stopped at the NUL
  // would wrongly read it as CASH.
  const std::vector<Case> cases = {
      {"PENDING", true, false, false, false},
      {"COMPLETED", true, false, false, false},
      {"CASH", false, true, false, false},
      {"UPI", false, true, false, false},
      {"CARD", false, true, false, false},
      {"EMPTY", false, false, true, false},
      {"OCCUPIED", false, false, true, false},
      {"SUPER_ADMIN", false, false, false, true},
      {"ADMIN", false, false, false, true},
      {"STAFF", false, false, false, true},
      {"pending", false, false, false, false},
      {"Cash", false, false, false, false},
      {"upi", false, false, false, false},
      {"empty", false, false, false, false},
      {"admin", false, false, false, false},
      {"Super_Admin", false, false, false, false},
      {" STAFF", false, false, false, false},
      {"ADMIN ", false, false, false, false},
      {"", false, false, false, false},
      {"CANCELLED", false, false, false, false},
      {"ONLINE", false, false, false, false},
      {"SUPERADMIN", false, false, false, false},
      {std::string_view("CASH\0", 5), false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_order_status(c.text).has_value(), c.order_status) << c.text;
    EXPECT_EQ(parse_payment_method(c.text).has_value(), c.payment_method) << c.text;
    EXPECT_EQ(parse_table_status(c.text).has_value(), c.table_status) << c.text;
    EXPECT_EQ(parse_role(c.text).has_value(), c.role) << c.text;
  }
}

}  // namespace
}  // namespace zk::service

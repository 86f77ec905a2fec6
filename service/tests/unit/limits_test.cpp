// The pure parts of the input limits: JSON depth scanning, login prefixes, text checks, connection admission
// and request-head deadlines.
#include <gtest/gtest.h>

#include <limits>

#include "service/core/rules.h"
#include "service/http/api.h"
#include "service/http/connection_guard.h"

namespace zk::service {
namespace {

std::string nest(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    std::string text;
    int max;
    bool too_deep;
  };
  const std::vector<Case> cases = {
      {nest(64), 64, false},
      {nest(65), 64, true},
      {R"({"a":{"b":[1,{"c":2}]}})", 4, false},
      {R"({"a":{"b":[1,{"c":2}]}})", 3, true},
      {R"(["[[[[[[", "{{{{"])", 1, false},     // brackets inside strings do not count
      {R"(["\"[[[[", "\\", [1]])", 2, false},  // escaped quotes and backslashes keep the string state right
      {R"(["\\"], [[[1]]])", 3, false},
      {"]]]]][[", 1, true},  // malformed, but never deeper than the scan allows
  };
  for (const auto& c : cases) EXPECT_EQ(json_too_deep(c.text, c.max), c.too_deep) << c.text;
}

TEST(TextRules, LoginPrefixesAndControlCharacters) {
  struct Prefix {
    std::string typed;
    bool valid;
  };
  for (const auto& p : std::vector<Prefix>{{"ravi", true},
                                           {"  Ravi.K@Elsewhere.com ", true},
                                           {"a_b-c.9", true},
                                           {std::string(32, 'x'), true},
                                           {std::string(33, 'x'), false},
                                           {"", false},
                                           {"@domain", false},
                                           {"o'brien", false},
                                           {"two words", false},
                                           {"tab\there", false},
                                           {"ravi\xC3\xA9", false}})
    EXPECT_EQ(valid_login_prefix(normalize_login_prefix(p.typed)), p.valid) << p.typed;
  EXPECT_FALSE(has_control_chars("Dal 🍛 \"fry\""));
  EXPECT_TRUE(has_control_chars(std::string("a\0b", 3)));
  EXPECT_TRUE(has_control_chars("a\nb"));
  EXPECT_FALSE(has_control_chars("a\r\n\tb", true));
  EXPECT_TRUE(has_control_chars("a\x7F", true));
  EXPECT_EQ(utf8_length("🍛é1"), 3u);
  EXPECT_TRUE(same_price(250.004, 250));
  EXPECT_FALSE(same_price(249.99, 250));
}

// What reaches tickets, exports and screens shows itself: no characters that reorder or hide the text
// around them, and no name that shows nothing.
TEST(TextRules, FormatControlsAndInvisibleNames) {
  struct Case {
    std::string text;
    bool control, blank;
  };
  const std::vector<Case> cases = {
      {"Paneer Tikka", false, false},
      {"मसाला डोसा", false, false},
      {"\xC2\x85next line (C1)", true, false},
      {"\xC2\x9F", true, false},
      {"a\xE2\x80\xA8"
       "b (line separator)",
       true, false},
      {"a\xE2\x80\xA9"
       "b (paragraph separator)",
       true, false},
      {"\xE2\x80\xAEgnp.exe (right-to-left override)", true, false},
      {"\xE2\x80\xAA embedding", true, false},
      {"\xE2\x81\xA6isolate\xE2\x81\xA9", true, false},
      {"\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8D", false, true},  // zero-width space and joiners
      {"\xEF\xBB\xBF \xC2\xA0\xE3\x80\x80", false, true},     // byte-order mark, no-break and ideographic spaces
      {"\xE3\x85\xA4", false, true},                          // Hangul filler
      {"", false, true},
      {"\xE2\x80\x8Bx", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_control_chars(c.text), c.control) << c.text;
    EXPECT_EQ(has_control_chars(c.text, true), c.control) << c.text;
    EXPECT_EQ(is_blank(c.text), c.blank) << c.text;
  }
}

TEST(MoneyRules, WholePaiseAndTheOrderLimit) {
  struct Case {
    double amount;
    bool whole;
  };
  for (const auto& c : std::vector<Case>{{0, true},
                                         {0.1, true},
                                         {0.29, true},
                                         {85.5, true},
                                         {999999999.99, true},
                                         {1e9, true},
                                         {0.333, false},
                                         {5e-324, false},
                                         {0.005, false},
                                         {std::numeric_limits<double>::infinity(), false},
                                         {std::numeric_limits<double>::quiet_NaN(), false}})
    EXPECT_EQ(is_whole_paise(c.amount), c.whole) << c.amount;
  EXPECT_TRUE(order_within_limit({{1e9, 952}}, 5));
  EXPECT_FALSE(order_within_limit({{1e9, 953}}, 5));
  EXPECT_TRUE(order_within_limit({{1e9, 1000}}, 0));
  EXPECT_FALSE(order_within_limit({{1e9, 100000}, {1e9, 100000}}, 100));
}

TEST(ConnectionGuard, CapsEachAddressAndReportsLateHeadsOnce) {
  ConnectionGuard guard(2, std::chrono::milliseconds(1000), {"10.0.0.9"});
  std::vector<ConnectionGuard::Conn*> open;
  EXPECT_TRUE(guard.admit("10.0.0.1"));
  open.push_back(guard.opened(11, "10.0.0.1"));
  open.push_back(guard.opened(12, "10.0.0.1"));
  EXPECT_FALSE(guard.admit("10.0.0.1"));
  EXPECT_TRUE(guard.admit("10.0.0.2"));
  for (int i = 0; i < 5; ++i) open.push_back(guard.opened(20 + i, "10.0.0.9"));
  EXPECT_TRUE(guard.admit("10.0.0.9"));  // a trusted proxy is not capped
  guard.closed(open[0]);
  open.erase(open.begin());
  EXPECT_TRUE(guard.admit("10.0.0.1"));

  // A connection inside a request is never late; one waiting for its head is, once, after the deadline.
  guard.request_started(open[0]);
  auto later = ConnectionGuard::Clock::now() + std::chrono::milliseconds(1500);
  auto late = guard.overdue(later);
  EXPECT_EQ(late.size(), 5u);  // the proxy's five; fd 12 is in a request
  EXPECT_TRUE(guard.overdue(later).empty());
  guard.request_finished(open[0]);
  EXPECT_TRUE(guard.overdue(ConnectionGuard::Clock::now()).empty());
  EXPECT_EQ(guard.overdue(later + std::chrono::milliseconds(1000)), std::vector<int>{12});
  for (auto* c : open) guard.closed(c);
}

}  // namespace
}  // namespace zk::service

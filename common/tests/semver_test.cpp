/*
 * Tests version parsing and ordering through the public functions alone. Valid texts go through
 * parsed, which reports a refusal as a test failure, and the resulting versions are compared in
 * pairs or inspected field by field. Invalid texts go straight to parse_semver so that the error
 * text can be checked as well.
 */
#include <gtest/gtest.h>

#include "common/semver.h"

namespace zk {
namespace {

SemVer parsed(const std::string& text) {
  auto result = parse_semver(text);
  if (!result) {
    // ADD_FAILURE records the failure and carries on; the ASSERT macros cannot be used in a
    // function that returns a value. The 0.0.0 returned next lets the remaining cases run.
    ADD_FAILURE() << text << ": " << result.error();
    return SemVer{};
  }
  return *result;
}

// Reduces a result to -1, 0 or 1, because compare_precedence promises only its sign.
int sign(int n) { return (n > 0) - (n < 0); }

TEST(SemVer, PrecedenceFollowsSemVer) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // sign of compare(a, b)
  };
  const Case cases[] = {
      // the chain from the SemVer 2.0 precedence rules
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta", "1.0.0-beta.2", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},  // numeric identifiers compare as numbers
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"0.2.9004", "0.2.10000", -1},  // fields compare as numbers, not as text
      {"0.2.10", "0.2.9", 1},
      {"0.2.9004", "0.2.9003", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.2.9004", "v0.3.0", -1},  // a leading v is accepted
      {"0.2.9004", "0.2.9005-rc.1", -1},
      {"0.9.9", "1.0.0-alpha", -1},
      {"1.0.0-1", "1.0.0-a", -1},  // numeric identifiers rank below alphanumeric ones
      {"1.0.0-a-b", "1.0.0-a-c", -1},
      // build metadata is ignored
      {"0.2.9004", "0.2.9004", 0},
      {"0.2.9004", "v0.2.9004", 0},
      {"1.0.0+build.1", "1.0.0+build.2", 0},
      {"1.0.0-rc.1+x", "1.0.0-rc.1", 0},
      {"v1.2.3", "1.2.3+build.5", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compare_precedence(parsed(c.a), parsed(c.b))), c.order) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign, and equal versions must stay at 0.
    EXPECT_EQ(sign(compare_precedence(parsed(c.b), parsed(c.a))), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(SemVer, RejectsTextsThatAreNoVersion) {
  // "1.2.-3" is cut at the hyphen, which leaves "1.2." with an empty third number. In "vv1.2.3"
  // only one v is dropped, so "v1" fails as a number.
  for (const char* text :
       {"", "1", "1.2", "1.2.x", "latest", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
        "1.2.3+a..b", "a.b.c", "vv1.2.3", " 1.2.3", "1.2.3 ", "1.2.-3", "99999999999999999999.0.0"}) {
    auto result = parse_semver(text);
    ASSERT_FALSE(result.ok()) << "accepted: " << text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix,
    // including the input quoted unchanged.
    EXPECT_EQ(result.error().rfind(std::string("invalid semantic version `") + text + "`: ", 0), 0u) << result.error();
  }
}

TEST(SemVer, KeepsTheIdentifiers) {
  const SemVer v = parsed("v1.20.300-rc.1+linux.5");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 20u);
  EXPECT_EQ(v.patch, 300u);
  EXPECT_EQ(v.pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"linux", "5"}));
}

}  // namespace
}  // namespace zk

/*
 * Checks how version texts are read and ranked. One table lists pairs in rising order, a second
 * lists pairs that must tie, and a last list holds texts the parser has to refuse. The first two
 * go through a helper that unwraps the parse result, while the last looks at the result itself,
 * since the error is what it is after.
 */
#include <gtest/gtest.h>

#include "host/updater/semver.h"

namespace zk::updater {
namespace {

SemVer parsed(const std::string& text) {
  auto result = parse_semver(text);
  // `ADD_FAILURE` does not end the test: an unparsable row is reported with its text, a default
  // `SemVer` is compared in its place, and the other rows still run.
  if (auto* err = std::get_if<std::string>(&result)) ADD_FAILURE() << text << ": " << *err;
  return std::get_if<SemVer>(&result) ? std::get<SemVer>(result) : SemVer{};
}

TEST(UpdateVersion, PrecedenceFollowsSemVer) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  const Case cases[] = {
      // the chain from the SemVer 2.0 precedence rules
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},  // numeric identifiers compare as numbers
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"0.2.9004", "0.2.10000"},  // fields compare as numbers, not as text
      {"0.2.9004", "v0.3.0"},     // a leading v is accepted
      {"0.2.9004", "0.2.9005-rc.1"},
      {"0.9.9", "1.0.0-alpha"},
      {"1.0.0-1", "1.0.0-a"},  // numeric identifiers rank below alphanumeric ones
      {"1.0.0-a-b", "1.0.0-a-c"},
  };
  for (const auto& c : cases) {
    // Both orders are asserted, so a comparison that ignores which argument comes first cannot
    // pass.
    EXPECT_LT(compare_precedence(parsed(c.lower), parsed(c.higher)), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(compare_precedence(parsed(c.higher), parsed(c.lower)), 0) << c.higher << " > " << c.lower;
  }
}

TEST(UpdateVersion, EqualPrecedence) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.2.9004", "0.2.9004"}, {"0.2.9004", "v0.2.9004"}, {"1.0.0+build.1", "1.0.0+build.2"},
      {"1.0.0-rc.1+x", "1.0.0-rc.1"}};
  for (const auto& [a, b] : cases) EXPECT_EQ(compare_precedence(parsed(a), parsed(b)), 0) << a << " = " << b;
}

TEST(UpdateVersion, RejectsTextsThatAreNoVersion) {
  // The 20-digit major number is larger than 64 bits can hold, so it has to be refused and not
  // wrapped to a smaller version.
  for (const char* text : {"", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
                           "1.2.3+a..b", "a.b.c", "vv1.2.3", " 1.2.3", "1.2.3 ", "1.2.-3", "99999999999999999999.0.0"}) {
    auto result = parse_semver(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << "accepted: " << text;
    EXPECT_NE(std::get<std::string>(result).find(std::string("`") + text + "`"), std::string::npos);
  }
}

}  // namespace
}  // namespace zk::updater

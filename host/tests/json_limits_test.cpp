// The nesting limit checked before outside JSON text is parsed.
#include <gtest/gtest.h>

#include "host/json_limits.h"

namespace zk {
namespace {

TEST(JsonLimits, NestingIsCountedOutsideStringsOnly) {
  const std::string at_limit = std::string(64, '[') + std::string(64, ']');
  struct Case {
    std::string text;
    std::optional<std::string> problem;
  } cases[] = {
      {at_limit, std::nullopt},
      {"{" + at_limit + "}", "the JSON text nests deeper than 64 levels (at byte 65)"},
      {R"({"a":"[[[[{{{{\"[[[["})", std::nullopt},  // brackets and escaped quotes inside a string
      {std::string(63, '[') + R"("\\")" + "[[", "the JSON text nests deeper than 64 levels (at byte 69)"},
      {std::string(100, ']') + std::string(64, '['), std::nullopt},  // stray closers do not go below zero
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto checked = check_json_nesting(c.text);
    EXPECT_EQ(checked.ok(), !c.problem) << c.text;
    EXPECT_EQ(checked.error(), c.problem.value_or("")) << c.text;
  }
  EXPECT_EQ(check_json_nesting("[[[", 2).error(), "the JSON text nests deeper than 2 levels (at byte 3)");
}

}  // namespace
}  // namespace zk

// The web view's memory and drawing settings, and the text test builds give to try others.
#include <gtest/gtest.h>

#include "host/web_view_tuning.h"

namespace zk {
namespace {

// Success and failure both become one string, so a single table can hold either; the "error: "
// prefix tells them apart.
std::string parsed(const std::string& text) {
  auto tuning = parse_web_view_tuning(text);
  if (!tuning) return "error: " + tuning.error();
  return describe_web_view_tuning(*tuning);
}

TEST(WebViewTuning, ShippedSettingsAndTheTextsThatVaryThem) {
  const std::string shipped = describe_web_view_tuning(shipped_web_view_tuning());
  // The shipped values are spelled out, so changing one in the program means changing it here.
  EXPECT_EQ(shipped, "cache=document-viewer,acceleration=never,memory-limit=none,back-forward-cache=off,media=off");
  // Keys that a text leaves out keep their shipped value, and the description lists them in a
  // fixed order whatever order they came in: media=on given second is still printed last. A key
  // without "=" is reported as having an empty value.
  const std::pair<std::string, std::string> cases[] = {
      {"", shipped},
      {"webkit-defaults", "cache=web-browser,acceleration=default,memory-limit=none,back-forward-cache=on,media=on"},
      {"acceleration=always,memory-limit=300",
       "cache=document-viewer,acceleration=always,memory-limit=300,back-forward-cache=off,media=off"},
      {"cache=web-browser,media=on,back-forward-cache=on,memory-limit=none",
       "cache=web-browser,acceleration=never,memory-limit=none,back-forward-cache=on,media=on"},
      {"cache=fast", "error: web settings: bad value `fast` for `cache`"},
      {"memory-limit=0", "error: web settings: bad value `0` for `memory-limit`"},
      {"memory-limit=12x", "error: web settings: bad value `12x` for `memory-limit`"},
      {"acceleration", "error: web settings: bad value `` for `acceleration`"},
      {"zoom=2", "error: web settings: unknown key `zoom`"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsed(text), expected) << text;
  // Every description reads back as the same settings.
  EXPECT_EQ(parsed(shipped), shipped);
}

}  // namespace
}  // namespace zk

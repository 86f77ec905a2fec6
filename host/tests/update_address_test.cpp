/*
 * Checks how the updater forms the address it asks for a release and when it refuses to use one.
 * The settings' base address, target and version are filled into an endpoint, the result must pass
 * the transport rule, and setup_problem turns a refusal, an empty base address or a missing
 * platform into one message. Most tests build their settings by hand so that the results do not
 * depend on the build; the last one reads the real build settings.
 */
#include <gtest/gtest.h>

#include "host/updater/update_settings.h"
#include "host/updater/update_url.h"

namespace zk::updater {
namespace {

// Complete settings for a fixed platform, so that a test varies only the address or the version.
UpdaterSettings settings_with(std::string base_url, std::string version = "0.2.9004") {
  UpdaterSettings s;
  s.base_url = std::move(base_url);
  s.current_version = std::move(version);
  s.target = "linux";
  s.arch = "x86_64";
  s.platform_keys = {"linux-x86_64"};
  return s;
}

// The version becomes a single path segment, so its slash is sent as %2F and its plus as %2B,
// while letters, digits and . - _ ~ stay as they are.
TEST(UpdateAddress, CheckUrlFillsTargetAndEncodedVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.2.9004", "https://pos.example/api/updater/check/linux/0.2.9004"},
      {"1.0.0-rc.1+build 7/x", "https://pos.example/api/updater/check/linux/1.0.0-rc.1%2Bbuild%207%2Fx"},
  };
  for (const auto& [version, url] : cases) EXPECT_EQ(check_url(settings_with("https://pos.example/api", version)), url);
  EXPECT_EQ(fill_endpoint("/{{target}}/{{arch}}/{{current_version}}", "linux", "x86_64", "1.0.0~a_b"),
            "/linux/x86_64/1.0.0~a_b");
}

TEST(UpdateAddress, PlainHttpOnlyToLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://updates.example.com/api/x", true},
      {"HTTPS://UPDATES.EXAMPLE.COM/x", true},
      {"http://127.0.0.1:8080/api", true},
      {"http://127.45.6.7/x", true},
      {"http://localhost:3000/x", true},
      {"http://LocalHost/x", true},
      {"http://[::1]:8080/x", true},
      {"http://user:pw@127.0.0.1/x", true},
      {"http://updates.example.com/x", false},
      {"http://128.0.0.1/x", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://localhost.evil.example/x", false},
      {"http://127.0.0.1@evil.example/x", false},  // the host is after the user part
      {"http://[::2]/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///tmp/x", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!transport_refusal(c.url, "the address").has_value(), c.allowed) << c.url;
  // The second argument opens the message, so each caller can name the address in its own words.
  EXPECT_EQ(*transport_refusal("http://updates.example.com/x", "the address"),
            "the address `http://updates.example.com/x` must use HTTPS: plain HTTP is allowed only to loopback "
            "addresses");
  EXPECT_EQ(*transport_refusal("nonsense", "the address"),
            "the address `nonsense` is an invalid URL: an absolute http(s) address is required");
}

TEST(UpdateAddress, SetupProblems) {
  struct Case {
    UpdaterSettings settings;
    std::optional<std::string> problem;
  };
  // The address here is a good one, which leaves the empty platform list as the sole problem.
  auto no_platform = settings_with("https://pos.example/api");
  no_platform.platform_keys.clear();
  const Case cases[] = {
      {settings_with("https://pos.example/api"), std::nullopt},
      {settings_with("http://127.0.0.1:8080/api"), std::nullopt},
      {settings_with(""), "no update endpoint is configured"},
      {settings_with("http://pos.example/api"),
       "the update endpoint `http://pos.example/api/updater/check/linux/0.2.9004` must use HTTPS: plain HTTP is "
       "allowed only to loopback addresses"},
      {settings_with("pos.example/api"),
       "the update endpoint `pos.example/api/updater/check/linux/0.2.9004` is an invalid URL: an absolute http(s) "
       "address is required"},
      {no_platform, "the updater does not support this platform"},
  };
  for (const auto& c : cases) EXPECT_EQ(setup_problem(c.settings), c.problem) << c.settings.base_url;
}

TEST(UpdateAddress, BuildSettingsNameThisPlatform) {
  auto s = build_updater_settings();
  EXPECT_EQ(s.target, "linux");
#if defined(__x86_64__)
  // The key depends on the processor, so it is checked only in x86_64 builds.
  EXPECT_EQ(s.platform_keys, std::vector<std::string>{"linux-x86_64"});
#endif
  EXPECT_EQ(s.current_version, "0.2.9004");
}

}  // namespace
}  // namespace zk::updater

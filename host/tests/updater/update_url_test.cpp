/*
 * Checks how the update endpoint's address is built from the settings, which addresses may be
 * contacted, and what is reported when the settings cannot work. The tests start from one complete
 * set of settings, and the set-up cases change or empty one field so that the reported problem has
 * a single cause. Error texts are compared in full, so rewording a message in the updater means
 * changing it here too.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include "host/updater/update_settings.h"
#include "host/updater/update_url.h"

namespace zk::updater {
namespace {

std::string base64(std::string_view data) {
  // The encoded length includes a terminating zero byte, which the resize below drops again: 42
  // input bytes need 57 here and leave 56 characters.
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A well-formed key setting: a comment line and "Ed" + key id + 32 key bytes.
const std::string kKeySetting = base64("untrusted comment: minisign public key\n" +
                                       base64("Ed" + std::string(8, '\x01') + std::string(32, '\x02')) + "\n");

// The fields besides the address and version are filled in validly, so a test that passes a bad
// address sees that problem and not a missing key or platform.
UpdaterSettings settings_with(std::string base_url, std::string version = "0.2.9004") {
  UpdaterSettings s;
  s.public_key = kKeySetting;
  s.base_url = std::move(base_url);
  s.current_version = std::move(version);
  s.target = "linux";
  s.arch = "x86_64";
  s.platform_keys = {"linux-x86_64"};
  return s;
}

TEST(UpdateAddress, CheckUrlFillsTargetAndEncodedVersion) {
  // In the second row "+", the space and "/" are escaped while "." and "-" stay. An unescaped
  // slash would split the version into two path segments.
  const std::pair<const char*, const char*> cases[] = {
      {"0.2.9004", "https://pos.example/api/updater/check/linux/0.2.9004"},
      {"1.0.0-rc.1+build 7/x", "https://pos.example/api/updater/check/linux/1.0.0-rc.1%2Bbuild%207%2Fx"},
  };
  for (const auto& [version, url] : cases) EXPECT_EQ(check_url(settings_with("https://pos.example/api", version)), url);
  // The check address has no architecture in it, so the template function is called directly to
  // cover that placeholder, along with "~" and "_", which stay unescaped.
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
  for (const auto& c : cases) {
    EXPECT_EQ(check_transport(c.url, "the address", true).ok(), c.allowed) << c.url;
    // With an endpoint that is not on loopback, plain HTTP goes nowhere.
    const bool https =
        std::string_view(c.url).substr(0, 6) == "https:" || std::string_view(c.url).substr(0, 6) == "HTTPS:";
    EXPECT_EQ(check_transport(c.url, "the address", false).ok(), c.allowed && https) << c.url;
  }
  EXPECT_EQ(check_transport("http://updates.example.com/x", "the address", true).error(),
            "the address `http://updates.example.com/x` must use HTTPS: plain HTTP is allowed only to loopback "
            "addresses");
  EXPECT_EQ(check_transport("http://127.0.0.1:8080/x", "the address", false).error(),
            "the address `http://127.0.0.1:8080/x` must use HTTPS: plain HTTP to a loopback address is allowed only "
            "when the update endpoint is itself on loopback");
  EXPECT_EQ(check_transport("nonsense", "the address", true).error(),
            "the address `nonsense` is an invalid URL: an absolute http(s) address is required");
  // Loopback is judged by the host, so an https address can count as well.
  EXPECT_TRUE(is_loopback_url("https://[::1]/x"));
  EXPECT_FALSE(is_loopback_url("https://updates.example.com/x"));
}

TEST(UpdateAddress, SetupProblems) {
  struct Case {
    UpdaterSettings settings;
    std::optional<std::string> problem;
  };
  auto no_platform = settings_with("https://pos.example/api");
  no_platform.platform_keys.clear();
  auto no_key = settings_with("https://pos.example/api");
  no_key.public_key.clear();
  // The endpoint messages quote the filled-in address, not the base from the settings.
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
      {no_key, "no release public key is configured"},
  };
  for (const auto& c : cases) {
    const auto checked = check_setup(c.settings);
    EXPECT_EQ(checked.ok(), !c.problem) << c.settings.base_url;
    // This also runs for the rows without a problem, so error() must be callable on success and
    // give an empty string.
    EXPECT_EQ(checked.error(), c.problem.value_or("")) << c.settings.base_url;
  }
}

TEST(UpdateAddress, BuildSettingsNameThisPlatform) {
  auto s = build_updater_settings();
  EXPECT_EQ(s.target, "linux");
#if defined(__x86_64__)
  EXPECT_EQ(s.platform_keys, std::vector<std::string>{"linux-x86_64"});
#endif
  // The version is written out here, so raising the build's version makes this fail until the
  // literal is changed too.
  EXPECT_EQ(s.current_version, "0.2.9004");
}

}  // namespace
}  // namespace zk::updater

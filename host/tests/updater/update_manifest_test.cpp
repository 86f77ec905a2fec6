/*
 * Feeds manifest texts through the two steps that turn a server answer into an update: parsing the
 * body, then picking the entry for a list of platform keys. A helper joins both steps into one
 * string, so a table row can state either the chosen address and signature or the exact error. The
 * tables cover the choice of entry, bodies refused while parsing, and the optional fields that are
 * carried through to the result.
 */
#include <gtest/gtest.h>

#include "host/updater/update_manifest.h"

namespace zk::updater {
namespace {

const std::vector<std::string> kLinux = {"linux-x86_64"};
// Expected both when `platforms` lacks the key and when a manifest has neither `platforms` nor a
// top-level `url`.
const std::string kNotFound = "the platform `linux-x86_64` was not found in the response `platforms` object";

// Parses and selects; answers "url|signature" or the description of the failure.
std::string pick(const std::string& body, const std::vector<std::string>& keys = kLinux) {
  auto parsed = parse_manifest(body);
  // The prefix names the step that failed. A row expecting "select: ..." therefore also proves
  // that the body passed `parse_manifest`, so a missing signature is found only when a platform is
  // selected.
  if (!parsed) return "parse: " + parsed.error();
  auto selected = select_platform(*parsed, keys);
  if (!selected) return "select: " + selected.error();
  return selected->url + "|" + selected->signature;
}

TEST(UpdateManifest, SelectsThisPlatformsPackage) {
  struct Case {
    std::string body;
    std::vector<std::string> keys;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/l","signature":"S"},
          "windows-x86_64":{"url":"https://a/w","signature":"W"}}})",
       kLinux, "https://a/l|S"},
      {R"({"version":"1.0.0","url":"https://a/top","signature":"T"})", kLinux, "https://a/top|T"},
      // with `platforms` present the top-level address is not used
      {R"({"version":"1.0.0","url":"https://a/top","signature":"T",
          "platforms":{"windows-x86_64":{"url":"https://a/w","signature":"W"}}})",
       kLinux, "select: " + kNotFound},
      {R"({"version":"1.0.0","platforms":{}})", kLinux, "select: " + kNotFound},
      {R"({"version":"1.0.0"})", kLinux, "select: " + kNotFound},
      {R"({"version":"1.0.0","url":"https://a/top"})", kLinux, "select: missing field `signature`"},
      // the installer-specific entry is the second choice
      {R"({"version":"1.0.0","platforms":{"windows-x86_64-nsis":{"url":"https://a/n","signature":"N"}}})",
       {"windows-x86_64", "windows-x86_64-nsis"},
       "https://a/n|N"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/l"}}})", kLinux,
       "select: missing field `platforms.linux-x86_64.signature`"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/l","signature":7}}})", kLinux,
       "select: invalid type: number, expected a string for `platforms.linux-x86_64.signature`"},
      // a release without a signature is no release: an empty or blank one is refused here, before any download
      {R"({"version":"1.0.0","url":"https://a/top","signature":""})", kLinux, "select: empty field `signature`"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/l","signature":" \t\r\n"}}})", kLinux,
       "select: empty field `platforms.linux-x86_64.signature`"},
  };
  for (const auto& c : cases) EXPECT_EQ(pick(c.body, c.keys), c.expected) << c.body;
}

TEST(UpdateManifest, ReaderDescriptionsForBodiesThatAreNoManifest) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"notes":"x"})", "missing field `version`"},
      {R"({"version":10})", "invalid type: number, expected a string for `version`"},
      {R"({"version":"1.0"})", "invalid semantic version `1.0`: expected MAJOR.MINOR.PATCH without leading zeros"},
      {R"({"version":"1.0.0","notes":["a"]})", "invalid type: array, expected a string for `notes`"},
      {R"({"version":"1.0.0","platforms":[]})", "invalid type: array, expected an object for `platforms`"},
      {R"([1,2])", "invalid type: array, expected a release manifest object"},
  };
  // These faults have to stop the parse itself, so `pick` never reaches the platform choice. That
  // is why bodies without any address are enough here.
  for (const auto& [body, description] : cases) EXPECT_EQ(pick(body), "parse: " + description) << body;

  // Only a fragment is compared because the rest of the wording comes from the JSON library.
  auto not_json = parse_manifest("<html>oops</html>");
  ASSERT_FALSE(not_json.ok());
  EXPECT_NE(not_json.error().find("parse error"), std::string::npos) << not_json.error();
}

TEST(UpdateManifest, KeepsVersionNotesAndDate) {
  auto parsed = parse_manifest(R"({"version":"v1.2.3","notes":"Fixes","pub_date":"2024-05-01T10:00:00Z",
                                   "platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})");
  // The leading v passes the version check but stays in the stored text, so the field is not a
  // normalised form.
  auto update = select_platform(parsed.value(), kLinux).value();
  EXPECT_EQ(update.version, "v1.2.3");  // as the manifest gives it
  EXPECT_EQ(update.notes, "Fixes");
  EXPECT_EQ(update.pub_date, "2024-05-01T10:00:00Z");

  // A null `notes` counts as absent and gives no value, whereas an array in the same field is an
  // error in the table above.
  auto bare = parse_manifest(R"({"version":"1.2.3","notes":null,"url":"u","signature":"s"})");
  EXPECT_EQ(select_platform(bare.value(), kLinux).value().notes, std::nullopt);
}

}  // namespace
}  // namespace zk::updater

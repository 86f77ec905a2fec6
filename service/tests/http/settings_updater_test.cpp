// System settings (public read, merging write), the update endpoint and release uploads.
#include <fstream>

#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// The host ends in a slash, yet the URLs expected below have a single slash before `releases`, so
// the service must not double it when joining. The 1 MB cap keeps the oversized upload in the last
// test small.
struct SettingsTag {
  static std::vector<std::string> args() {
    return {"--public-web-host", "https://downloads.zaykora.test/", "--upload-max-mb", "1"};
  }
};
using SettingsUpdater = SharedServiceTest<SettingsTag>;

// One entry is stored under four Windows keys, and its signature and URL are repeated at the top
// level. The version also goes into the URL: "0.3.0" gives `.../releases/Zaykora_0.3.0.zip`. No
// Linux key is stored, which matters to the update check below.
json updater_config(const std::string& version) {
  json entry{{"signature", "RWQsig"}, {"url", "https://downloads.zaykora.test/releases/Zaykora_" + version + ".zip"}};
  return {
      {"version", version},
      {"notes", "Faster bills"},
      {"signature", "RWQsig"},
      {"url", entry["url"]},
      {"platforms",
       {{"windows-x86_64", entry}, {"windows-x86_64-nsis", entry}, {"windows-x86_64-msi", entry}, {"win64", entry}}}};
}

TEST_F(SettingsUpdater, PutMergesTheKeysSentAndGetIsPublic) {
  EXPECT_EQ(super().put("/system-settings", {{"settings", {{"supportNumber", "+91 1800 123 456"}}}}).status, 200);
  auto cfg = updater_config("0.3.0");
  json exe{{"url", "https://downloads.zaykora.test/releases/zaykora.exe"},
           {"filename", "zaykora.exe"},
           {"version", "0.3.0"},
           {"sizeFormatted", "58.4 MB"}};
  // Leaves out supportNumber on purpose: a write that replaced the whole document would lose it
  // here.
  EXPECT_EQ(
      super().put("/system-settings", {{"settings", {{"updaterConfig", cfg}, {"downloadExeConfig", exe}}}}).status,
      200);
  // Read without signing in. The answer has the keys at its top level, whereas a write wraps them
  // in `settings`.
  auto got = anon().get("/system-settings");
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.body["supportNumber"], "+91 1800 123 456");  // kept although not sent the second time
  EXPECT_EQ(got.body["updaterConfig"], cfg);
  EXPECT_EQ(got.body["downloadExeConfig"], exe);
  struct Case {
    json body;
    int status;
  };
  // Refused in turn: a key that is not a known setting, a number where text is needed, text where
  // an object is needed, and a `settings` that is itself no object.
  for (const auto& c : std::vector<Case>{{{{"settings", {{"adminPassword", "x"}}}}, 400},
                                         {{{"settings", {{"supportNumber", 5}}}}, 400},
                                         {{{"settings", {{"updaterConfig", "1.0.0"}}}}, 400},
                                         {{{"settings", "all"}}, 400}})
    EXPECT_EQ(super().put("/system-settings", c.body).status, c.status) << c.body.dump();
  // The refused write of 5 must have left the stored number untouched.
  EXPECT_EQ(anon().get("/system-settings").body["supportNumber"], "+91 1800 123 456");
}

TEST_F(SettingsUpdater, UpdateCheckOffersOnlyGreaterVersions) {
  ASSERT_EQ(super().put("/system-settings", {{"settings", {{"updaterConfig", updater_config("0.2.9004")}}}}).status,
            200);
  struct Case {
    std::string target, current;
    int status;
  };
  // 200 offers the stored 0.2.9004, 204 offers nothing. Equal and higher versions get 204, so
  // nobody is downgraded. A pre-release ranks below its release, so 0.2.9004-beta.1 is offered the
  // update. A leading "v" is accepted, and 0.2.10 is older because 10 < 9004. Text that is no
  // version is the caller's error, 400.
  const std::vector<Case> cases = {
      {"windows-x86_64", "0.0.0", 200}, {"windows", "0.2.9003", 200},      {"linux", "0.2.9004", 204},
      {"windows", "0.2.9005", 204},     {"windows", "1.0.0", 204},         {"windows", "0.2.9004-beta.1", 200},
      {"windows", "v0.2.10", 200},      {"windows", "not-a-version", 400},
  };
  for (const auto& c : cases) {
    auto r = anon().get("/updater/check/" + c.target + "/" + c.current);
    EXPECT_EQ(r.status, c.status) << c.target << "/" << c.current << " " << r.raw;
    if (c.status == 204) EXPECT_EQ(r.raw, "");
    // Only a 200 carries the update fields read below.
    if (c.status != 200) continue;
    EXPECT_EQ(r.body["version"], "0.2.9004");
    EXPECT_EQ(r.body["notes"], "Faster bills");
    // The stored config has no pub_date, so the service supplies it; its value is not fixed, hence
    // only the check for some text.
    EXPECT_FALSE(r.body["pub_date"].get<std::string>().empty());
    // linux-x86_64 is not among the stored keys, yet the answer must give it the same signature
    // and URL.
    for (const char* key : {"windows-x86_64", "windows-x86_64-nsis", "linux-x86_64"}) {
      EXPECT_EQ(r.body["platforms"][key]["signature"], "RWQsig") << key;
      EXPECT_EQ(r.body["platforms"][key]["url"], "https://downloads.zaykora.test/releases/Zaykora_0.2.9004.zip") << key;
    }
  }
  // A stored version that is no semantic version offers nothing.
  ASSERT_EQ(super().put("/system-settings", {{"settings", {{"updaterConfig", {{"version", "latest"}}}}}}).status, 200);
  // 0.0.0 was offered an update above, so this 204 comes from the stored version and not from the
  // caller's.
  EXPECT_EQ(anon().get("/updater/check/windows/0.0.0").status, 204);
}

TEST_F(SettingsUpdater, UploadsAreStoredUnderSafeNamesAndServed) {
  // The space after \x04 ends the hex escape. The content is 18 bytes long, so the size below
  // reads "18 B".
  std::string content = "PK\x03\x04 release bytes";
  auto r = super().upload("/updater/upload", "file", "Zaykora_0.2.9003.msi.zip", content);
  ASSERT_EQ(r.status, 201) << r.raw;
  EXPECT_EQ(r.body["url"], "https://downloads.zaykora.test/releases/Zaykora_0.2.9003.msi.zip");
  EXPECT_EQ(r.body["filename"], "Zaykora_0.2.9003.msi.zip");
  EXPECT_EQ(r.body["version"], "0.2.9003");
  EXPECT_EQ(r.body["sizeFormatted"], std::to_string(content.size()) + " B");
  auto served = anon().raw("GET", "/releases/Zaykora_0.2.9003.msi.zip", "");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.raw, content);
  EXPECT_EQ(served.header("Content-Type"), "application/octet-stream");  // a download, whatever its name
  EXPECT_EQ(anon().raw("HEAD", "/releases/Zaykora_0.2.9003.msi.zip", "").status, 200);
  EXPECT_EQ(anon().raw("HEAD", "/releases/missing.zip", "").status, 404);

  struct Case {
    std::string sent, stored;
  };
  // Only the part after the last slash or backslash is kept, a leading dot is dropped and a space
  // becomes an underscore. ".." leaves nothing usable, so the fallback name upload.bin is taken.
  for (const auto& c : std::vector<Case>{{"../../etc/passwd", "passwd"},
                                         {"..\\..\\boot.ini", "boot.ini"},
                                         {".hidden", "hidden"},
                                         {"SETUP 1.EXE", "SETUP_1.EXE"},
                                         {"..", "upload.bin"}}) {
    auto u = super().upload("/updater/upload", "file", c.sent, "x");
    ASSERT_EQ(u.status, 201) << c.sent << " " << u.raw;
    EXPECT_EQ(u.body["filename"], c.stored) << c.sent;
    EXPECT_TRUE(std::filesystem::exists(service().data_dir() / "releases" / c.stored)) << c.sent;
    // With no version in the file name the key is absent, not null or empty; the lone 1 in "SETUP
    // 1.EXE" does not count as one.
    EXPECT_FALSE(u.body.contains("version")) << c.sent;
  }
  // Looks one level above `releases`, where a name that kept its path could have escaped to.
  EXPECT_FALSE(std::filesystem::exists(service().data_dir() / "passwd"));
  // 1200 * 1024 is 1,228,800 bytes, just over the 1 MB cap.
  auto big = super().upload("/updater/upload", "file", "Zaykora_9.9.9.zip", std::string(1200 * 1024, 'z'));
  EXPECT_EQ(big.status, 413);
  auto wrong_field = super().upload("/updater/upload", "package", "a.zip", "x");
  EXPECT_EQ(wrong_field.status, 400);
  EXPECT_FALSE(wrong_field.body["error"].get<std::string>().empty());  // the dialog shows `error`
  EXPECT_EQ(super().upload("/updater/upload", "file", "empty.zip", "").status, 400);
  // Half a mebibyte, under the cap. Sizes are divided by 1024 and shown with one decimal: 524,288
  // / 1024 gives "512.0 KB".
  std::string mib = std::string(512 * 1024, 'm');
  auto half = super().upload("/updater/upload", "file", "half.exe", mib);
  EXPECT_EQ(half.body["sizeFormatted"], "512.0 KB");
}

}  // namespace
}  // namespace zk::test

// The two update commands against a real HTTP server on loopback, with the libcurl client and packages signed
// by the real minisign tool.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "host/platform/curl_http_client.h"
#include "host/tests/update_test_support.h"
#include "host/updater/update_service.h"
#include "host/updater/update_signature.h"

namespace zk::updater {
namespace {

using test::Route;
using test::SignatureForm;

// The part after `/api` is built by the updater from the target and the running version in
// `settings()`. If either changes there, this path must change too, or the server answers 404.
const std::string kCheckPath = "/api/updater/check/linux/0.2.9004";
const std::string kNoJsonDetail = "Could not fetch a valid release JSON from the remote";
// The two commands word the same check failure differently: this text belongs to
// `check_update_available`, the next one to `check_for_updates`. The detail after it is the same
// for both.
const std::string kAvailabilityFailed = "Update check failed \u2014 cannot reach server.\nDetail: ";
const std::string kInstallCheckFailed =
    "Update check failed \u2014 cannot reach server. Please check your internet connection.\nDetail: ";

// Stands in for the installer start in-process: records what it was given and lets the program go on.
struct RecordingLauncher : InstallerLauncher {
  // The package arrives as a view, so its bytes are copied here to be compared after the command
  // has returned. Packages pile up, which lets a test count the starts, while `switches` keeps
  // just the latest call.
  std::vector<std::string> packages;
  std::vector<std::string> switches;
  Result<void> install(std::string_view package, const std::vector<std::string>& args) override {
    packages.emplace_back(package);
    switches = args;
    // Success without ending the process is what lets `check_for_updates` come back with "ok true"
    // in these tests.
    return {};
  }
};

// Collects progress payloads in the order they arrive. The emitter holds a pointer to this object,
// so the object must outlive the command it is passed to.
struct Events {
  std::vector<nlohmann::json> payloads;
  EventEmitter emitter() {
    return [this](const std::string& name, const nlohmann::json& payload) {
      EXPECT_EQ(name, "update-progress");
      payloads.push_back(payload);
    };
  }
};

// A key's id as minisign shows it: the 8 id bytes read as a little-endian number, in hex.
std::string key_id_of(const test::MinisignKeys& keys) {
  const KeyId id = decode_public_key(keys.key_setting()).value().key_id;
  std::string out;
  char buf[3];
  // Runs from the last byte to the first; testing before the decrement keeps the unsigned index
  // from wrapping below 0. Id bytes 01 02 03 04 05 06 07 08 come out as 0807060504030201.
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  return out;
}

// Folds both outcomes into one string, such as "ok null" or "error ...", so that a table can hold
// the expected result of success and failure alike.
std::string describe(const CommandResult& o) { return o.ok() ? "ok " + o.value().dump() : "error " + o.error(); }

// Finds a port where a connection is refused. The zero port in `addr` makes the system choose a
// free one, `getsockname` reads which, and the socket is closed without ever listening.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Keys, package and signatures are made once for the suite, because each needs a run of the
// external minisign program. The server and the HTTP client are ordinary members, so every test
// starts with no routes and an empty request log.
class UpdateCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder has to exist first: key generation, the package file and the signature files all
    // write into it.
    dir_ = new test::TempDir();
    keys_ = new test::MinisignKeys(test::MinisignKeys::generate(dir_->path()));
    // Large enough to arrive in many chunks.
    package_ = "#!/bin/sh\nexit 0\n";
    for (int i = 0; package_.size() < 600 * 1024; ++i) package_ += "# filler line " + std::to_string(i) + "\n";
    test::write_file(dir_->path() / "package", package_);
    prehashed_ = keys_->sign(dir_->path() / "package", false);
    legacy_ = keys_->sign(dir_->path() / "package", true);
    other_keys_ = new test::MinisignKeys(test::MinisignKeys::generate(dir_->path(), "other"));
    // `sign` names its output after its input, so the second key signs a copy and leaves
    // `package.minisig` alone. The bytes are the same, which makes the key the only difference
    // between the two signatures.
    test::write_file(dir_->path() / "package-other", package_);
    signed_by_other_ = other_keys_->sign(dir_->path() / "package-other", false);
  }
  static void TearDownTestSuite() {
    delete other_keys_;
    delete keys_;
    delete dir_;
  }

  UpdaterSettings settings() const {
    UpdaterSettings s;
    // The loopback address is what permits plain HTTP here, both for the check and for downloads
    // from the same server.
    s.base_url = server_.url("/api");
    s.public_key = keys_->key_setting();
    s.current_version = "0.2.9004";
    s.target = "linux";
    s.arch = "x86_64";
    s.platform_keys = {"linux-x86_64"};
    s.user_agent = "zaykora-updater/0.2.9004";
    return s;
  }

  // A manifest offering 0.3.0 for this platform at `url` with `signature`.
  void offer(const std::string& url, const std::string& signature) {
    // In these nested braces, a list whose items are all pairs starting with a string becomes a
    // JSON object. `platforms` is therefore an object with one entry, whose value is again an
    // object with `url` and `signature`.
    nlohmann::json manifest = {{"version", "0.3.0"},
                               {"notes", "Faster printing"},
                               {"pub_date", "2024-05-01T10:00:00Z"},
                               {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    // The new route replaces the earlier one for this path, so a loop can make a fresh offer for
    // each row.
    server_.route(kCheckPath, Route{200, manifest.dump()});
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline test::MinisignKeys* keys_ = nullptr;
  static inline test::MinisignKeys* other_keys_ = nullptr;
  static inline std::string package_, prehashed_, legacy_, signed_by_other_;
  test::LoopbackServer server_;
  CurlHttpClient http_;
};

TEST_F(UpdateCommands, CheckAnswers) {
  struct Case {
    const char* name;
    Route check;
    std::string available;    // check_update_available
    std::string for_updates;  // check_for_updates
  };
  const std::string windows_only =
      R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://x/w","signature":"s"}}})";
  const std::string not_found = "the platform `linux-x86_64` was not found in the response `platforms` object";
  // The pre-release row has neither `url` nor `platforms` and is still "ok null", so versions are
  // compared before a platform is selected: 0.2.9004-rc.1 ranks below 0.2.9004. The 500 row
  // carries version 9.9.9, which would count as newer if the body were read despite the status.
  const Case cases[] = {
      {"204", Route{204, ""}, "ok null", "ok false"},
      {"equal version", Route{200, R"({"version":"0.2.9004","url":"https://x/p","signature":"s"})"}, "ok null",
       "ok false"},
      {"older version", Route{200, R"({"version":"v0.2.9003","url":"https://x/p","signature":"s"})"}, "ok null",
       "ok false"},
      {"pre-release of the running version", Route{200, R"({"version":"0.2.9004-rc.1"})"}, "ok null", "ok false"},
      {"404", Route{404, "{}"}, "error " + kAvailabilityFailed + kNoJsonDetail,
       "error " + kInstallCheckFailed + kNoJsonDetail},
      {"500", Route{500, R"({"version":"9.9.9"})"}, "error " + kAvailabilityFailed + kNoJsonDetail,
       "error " + kInstallCheckFailed + kNoJsonDetail},
      {"manifest without this platform", Route{200, windows_only}, "error " + kAvailabilityFailed + not_found,
       "error " + kInstallCheckFailed + not_found},
      {"manifest without version", Route{200, R"({"notes":"x"})"},
       "error " + kAvailabilityFailed + "missing field `version`",
       "error " + kInstallCheckFailed + "missing field `version`"},
      {"newer, with notes",
       Route{200, R"({"version":"0.3.0","notes":"Faster printing","url":"https://x/p","signature":"s"})"},
       R"(ok {"notes":"Faster printing","version":"0.3.0"})", ""},
      {"newer pre-release, no notes",
       Route{200,
             R"({"version":"0.2.9005-beta.1","platforms":{"linux-x86_64":{"url":"https://x/p","signature":"s"}}})"},
       R"(ok {"notes":null,"version":"0.2.9005-beta.1"})", ""},
  };
  for (const auto& c : cases) {
    server_.route(kCheckPath, c.check);
    Events events;
    RecordingLauncher launcher;
    EXPECT_EQ(describe(check_update_available(settings(), http_)), c.available) << c.name;
    // Rows with a newer version leave this text empty, because `check_for_updates` would go on to
    // download from the address in the manifest.
    if (!c.for_updates.empty())
      EXPECT_EQ(describe(check_for_updates(settings(), http_, launcher, events.emitter())), c.for_updates) << c.name;
    EXPECT_TRUE(events.payloads.empty()) << c.name;
    EXPECT_TRUE(launcher.packages.empty()) << c.name;
  }
  // Only the endpoint was asked, with the one header the check sends.
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.path, kCheckPath);
    EXPECT_EQ(request.header("Accept"), "application/json");
    // `settings()` does hold a user agent, but it is meant for the download; the check must not
    // send it.
    EXPECT_FALSE(request.has_header("User-Agent"));
  }
}

TEST_F(UpdateCommands, CheckFailuresBeforeAnyManifest) {
  server_.route(kCheckPath, Route{200, "<html>maintenance</html>", "text/html"});
  auto garbled = check_update_available(settings(), http_);
  ASSERT_FALSE(garbled.ok());
  // `rfind` with position 0 can match only at the start, so this tests a prefix. The rest of the
  // message is worded by the JSON library.
  EXPECT_EQ(garbled.error().rfind(kAvailabilityFailed + "[json.exception.parse_error", 0), 0u) << garbled.error();

  auto unreachable = settings();
  // Nothing listens on this port, so the failure comes from the connection itself and is reported
  // as a network error, not as a bad answer.
  unreachable.base_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/api";
  auto refused = check_update_available(unreachable, http_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind(kAvailabilityFailed + "network error: ", 0), 0u) << refused.error();

  auto insecure = settings();
  // A remote host over plain HTTP is refused as a setup fault. The expected text is therefore the
  // init error and not one of the two check failures.
  insecure.base_url = "http://updates.example.com/api";
  RecordingLauncher launcher;
  EXPECT_EQ(describe(check_for_updates(insecure, http_, launcher, {})),
            "error Updater init error: the update endpoint "
            "`http://updates.example.com/api/updater/check/linux/0.2.9004` must use HTTPS: plain HTTP is allowed only "
            "to loopback addresses");
}

TEST_F(UpdateCommands, DownloadReportsEveryChunk) {
  struct Case {
    const char* name;
    bool omit_content_length;
  };
  for (const auto& c : {Case{"with Content-Length", false}, Case{"without Content-Length", true}}) {
    // Without a Content-Length the body is sent chunked, so the client cannot know the total in
    // advance. The offer below is the same for both rows.
    server_.route("/files/pkg.bin", Route{200, package_, "application/octet-stream", c.omit_content_length});
    offer(server_.url("/files/pkg.bin"), test::base64(prehashed_));
    Events events;
    RecordingLauncher launcher;
    EXPECT_EQ(describe(check_for_updates(settings(), http_, launcher, events.emitter())), "ok true") << c.name;

    ASSERT_EQ(launcher.packages.size(), 1u) << c.name;
    EXPECT_EQ(launcher.packages[0], package_) << c.name;
    EXPECT_EQ(launcher.switches, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));
    ASSERT_GE(events.payloads.size(), 2u) << c.name;
    // `downloaded` is a running sum, not the size of one chunk: it has to grow with every event,
    // starting above 0, and end at the size of the package.
    std::uint64_t previous = 0;
    for (const auto& p : events.payloads) {
      ASSERT_EQ(p.size(), 3u);
      auto downloaded = p["downloaded"].get<std::uint64_t>();
      EXPECT_GT(downloaded, previous) << c.name;
      previous = downloaded;
      if (c.omit_content_length) {
        // With no announced length the total stays null and the percentage stays 0.0 to the end,
        // even once all the bytes have arrived.
        EXPECT_TRUE(p["total"].is_null()) << p.dump();
        EXPECT_EQ(p["percent"].get<double>(), 0.0) << p.dump();
      } else {
        EXPECT_EQ(p["total"].get<std::uint64_t>(), package_.size());
        EXPECT_DOUBLE_EQ(p["percent"].get<double>(), downloaded * 100.0 / package_.size());
      }
    }
    EXPECT_EQ(previous, package_.size()) << c.name;
  }
  auto requests = server_.requests();
  ASSERT_FALSE(requests.empty());
  // Each row makes a check followed by a download, so the last recorded request is the download of
  // the second row. Unlike the check, it carries the user agent.
  EXPECT_EQ(requests.back().path, "/files/pkg.bin");
  EXPECT_EQ(requests.back().header("Accept"), "application/octet-stream");
  EXPECT_EQ(requests.back().header("User-Agent"), "zaykora-updater/0.2.9004");
}

TEST_F(UpdateCommands, DownloadOutcomes) {
  std::string tampered = package_;
  tampered[100] = 'X';
  struct Case {
    const char* name;
    Route package;
    std::string url_path;  // empty: the package route's own path
    std::string signature;
    std::string expected;
    bool installs;
  };
  // Just the second line of the signature file, without any of its comment lines; the updater has
  // to accept this short form as well.
  const std::string bare_legacy_line = test::signature_in_form(legacy_, SignatureForm::SignatureLine);
  const Route good{200, package_, "application/octet-stream"};
  // A release without a signature is refused where the manifest is read: nothing is downloaded.
  const std::string no_signature = "error " + kInstallCheckFailed + "empty field `platforms.linux-x86_64.signature`";
  // Each row changes one thing about an otherwise valid release: the signature, the answer to the
  // download, or the address. The two plain HTTP rows differ in when the address is met, so one
  // error speaks of the redirect address and the other of the request address.
  const Case cases[] = {
      {"empty signature", good, "", "", no_signature, false},
      {"blank signature", good, "", " ", no_signature, false},
      {"white space only", good, "", "\t\r\n  \n", no_signature, false},
      {"signed by another key", good, "", test::base64(signed_by_other_),
       "error Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again "
       "or contact support.\nDetail: the signature was made with key id " +
           key_id_of(*other_keys_) + ", but the public key has id " + key_id_of(*keys_),
       false},
      {"404", Route{404, "", "text/plain"}, "", test::base64(prehashed_),
       "error Update file not found on server (404). The release may not have been uploaded yet. Please try again "
       "later.\nDetail: Download request failed with status: 404 Not Found",
       false},
      {"500", Route{500, "boom", "text/plain"}, "", test::base64(prehashed_),
       "error Update installation failed.\nDetail: Download request failed with status: 500 Internal Server Error",
       false},
      {"tampered package", Route{200, tampered, "application/octet-stream"}, "", test::base64(prehashed_),
       "error Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again "
       "or contact support.\nDetail: The signature verification failed",
       false},
      {"legacy signature line as stored by the release dialog", Route{200, package_, "application/octet-stream"}, "",
       bare_legacy_line, "ok true", true},
      {"signature file text", Route{200, package_, "application/octet-stream"}, "",
       test::signature_in_form(prehashed_, SignatureForm::FileText), "ok true", true},
      {"redirected download", Route{302, "", "text/plain", false, "/files/real.bin"}, "", test::base64(prehashed_),
       "ok true", true},
      {"redirect to plain HTTP on a remote host", Route{302, "", "text/plain", false, "http://updates.example.com/p"},
       "", test::base64(prehashed_),
       "error Update installation failed.\nDetail: the redirect address `http://updates.example.com/p` must use "
       "HTTPS: plain HTTP is allowed only to loopback addresses",
       false},
      {"plain HTTP download from a remote host", Route{200, package_}, "http://updates.example.com/pkg.bin",
       test::base64(prehashed_),
       "error Update installation failed.\nDetail: the request address `http://updates.example.com/pkg.bin` must "
       "use HTTPS: plain HTTP is allowed only to loopback addresses",
       false},
  };
  server_.route("/files/real.bin", Route{200, package_, "application/octet-stream"});
  for (const auto& c : cases) {
    server_.route("/files/case.bin", c.package);
    // A row with its own `url_path` offers that address and leaves the package route unused.
    offer(c.url_path.empty() ? server_.url("/files/case.bin") : c.url_path, c.signature);
    Events events;
    RecordingLauncher launcher;
    EXPECT_EQ(describe(check_for_updates(settings(), http_, launcher, events.emitter())), c.expected) << c.name;
    // A refused release must not reach the launcher at all, whether it failed before, during or
    // after the download.
    EXPECT_EQ(launcher.packages.size(), c.installs ? 1u : 0u) << c.name;
    if (c.installs) EXPECT_EQ(launcher.packages[0], package_) << c.name;
    // The body of an error answer is not package data: the 500 row sends "boom", yet no progress
    // may be reported for it.
    if (c.package.status >= 400) EXPECT_TRUE(events.payloads.empty()) << c.name;
  }
}

TEST_F(UpdateCommands, StalledTransfersEndWithTheNetworkFailureText) {
  // The limit of one second applies to a transfer without progress and keeps the test short. The
  // expected text repeats the number, so both must change together.
  CurlHttpClient quick(std::chrono::seconds(1));
  const std::string stalled = "network error: the transfer made no progress for 1 s";
  Events events;
  RecordingLauncher launcher;

  // The endpoint takes the request and never answers.
  test::StallingServer silent;
  auto s = settings();
  s.base_url = silent.url("/api");
  EXPECT_EQ(describe(check_update_available(s, quick)), "error " + kAvailabilityFailed + stalled);
  EXPECT_EQ(describe(check_for_updates(s, quick, launcher, events.emitter())),
            "error " + kInstallCheckFailed + stalled);
  // Two commands make two requests, so a stalled check is not tried again.
  EXPECT_EQ(silent.requests(), 2);

  // The download stops half way.
  test::StallingServer halfway("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'x'));
  offer(halfway.url("/files/pkg.bin"), test::base64(prehashed_));
  // The detail is the same as for the silent endpoint, but here it passes through the install
  // classification, where the word "network" selects the download sentence.
  EXPECT_EQ(
      describe(check_for_updates(settings(), quick, launcher, events.emitter())),
      "error Network error during download. Please check your internet connection and try again.\nDetail: " + stalled);
  ASSERT_FALSE(events.payloads.empty());
  // The server announces 1000000 bytes and sends 1000, so the last event shows 1000 before the
  // transfer stalls. Such a partial package must not be started.
  EXPECT_EQ(events.payloads.back()["downloaded"], 1000);
  EXPECT_TRUE(launcher.packages.empty());
}

TEST_F(UpdateCommands, ManifestInputsAreBoundedBeforeTheyAreRead) {
  // The notes alone fill the limit, so the JSON text around them pushes the body over it.
  const std::string notes(kMaxManifestBytes, 'x');
  const std::string huge = R"({"version":"0.3.0","url":"https://x/p","signature":"s","notes":")" + notes + "\"}";
  // Nested arrays under `platforms`, well inside the size limit.
  constexpr std::size_t kDepth = 500000;
  const std::string prefix = R"({"version":"0.3.0","platforms":{"linux-x86_64":)";
  const std::string nested = prefix + std::string(kDepth, '[') + std::string(kDepth, ']') + "}}";
  // The brackets take 1000000 bytes, which leaves room for the rest under 1048576. Without this
  // check the nesting row could fail on size and prove nothing about depth.
  ASSERT_LT(nested.size(), kMaxManifestBytes);
  // `prefix` opens two objects, so the 62nd bracket reaches level 64 and the 63rd is one too deep.
  // Counting bytes from 1, that bracket is at `prefix.size() + 63`. The chunked row has no
  // Content-Length to judge by, so its limit must hold for the bytes as they arrive.
  struct Case {
    const char* name;
    Route check;
    std::string detail;
  } cases[] = {
      {"over 1 MiB with Content-Length", Route{200, huge}, "the release manifest is larger than 1048576 bytes"},
      {"over 1 MiB, chunked", Route{200, huge, "application/json", true},
       "the release manifest is larger than 1048576 bytes"},
      {"nested 500000 deep", Route{200, nested},
       "invalid release manifest: the JSON text nests deeper than 64 levels (at byte " +
           std::to_string(prefix.size() + 63) + ")"},
  };
  for (const auto& c : cases) {
    server_.route(kCheckPath, c.check);
    RecordingLauncher launcher;
    EXPECT_EQ(describe(check_update_available(settings(), http_)), "error " + kAvailabilityFailed + c.detail) << c.name;
    EXPECT_EQ(describe(check_for_updates(settings(), http_, launcher, {})), "error " + kInstallCheckFailed + c.detail)
        << c.name;
  }
}

TEST_F(UpdateCommands, ThePublicKeyIsDecodedBeforeAnyRequest) {
  // A complete, valid release is on offer, so nothing but the key can be the cause of the errors
  // below.
  offer(server_.url("/files/pkg.bin"), test::base64(prehashed_));
  server_.route("/files/pkg.bin", Route{200, package_, "application/octet-stream"});
  const std::pair<std::string, std::string> cases[] = {
      {"", "no release public key is configured"},
      {"not base64!", "invalid public key for signature verification: the setting is not base64 text"},
      {test::base64("just one line"),
       "invalid public key for signature verification: expected a comment line and "
       "a key line"},
      {test::base64("untrusted comment: minisign public key\nRWQ=\n"),
       "invalid public key for signature verification: the key line is not base64 of an Ed25519 key"},
  };
  for (const auto& [key, description] : cases) {
    auto s = settings();
    s.public_key = key;
    RecordingLauncher launcher;
    EXPECT_EQ(describe(check_update_available(s, http_)), "error Updater init error: " + description) << key;
    EXPECT_EQ(describe(check_for_updates(s, http_, launcher, {})), "error Updater init error: " + description) << key;
  }
  // Covers both commands for every key in the table: a bad key ends them before even the check is
  // sent.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateCommands, PlainHttpToLoopbackOnlyWhenTheEndpointIsOnLoopback) {
  server_.route("/files/pkg.bin", Route{200, package_, "application/octet-stream"});
  auto remote = settings();
  remote.base_url = "https://updates.example.com/api";
  // Calls the download step directly with a ready update, because a check against the remote
  // endpoint would need that host. The package address stays on loopback.
  AvailableUpdate update{"0.3.0", std::nullopt, std::nullopt, server_.url("/files/pkg.bin"), test::base64(prehashed_)};
  RecordingLauncher launcher;
  // `download_and_install` gives the bare description; the sentence with "Detail:" is added in
  // `check_for_updates`.
  EXPECT_EQ(download_and_install(remote, update, http_, launcher, {}).error(),
            "the request address `" + server_.url("/files/pkg.bin") +
                "` must use HTTPS: plain HTTP to a loopback address is allowed only when the update endpoint is "
                "itself on loopback");
  // Has to come before the second call, which does reach the server and is recorded there.
  EXPECT_TRUE(server_.requests().empty());
  // With the endpoint on loopback the same address is fetched.
  EXPECT_TRUE(download_and_install(settings(), update, http_, launcher, {}).ok());
  // The same launcher served both calls, so a count of one also shows that the refused call
  // started nothing.
  EXPECT_EQ(launcher.packages.size(), 1u);
}

}  // namespace
}  // namespace zk::updater

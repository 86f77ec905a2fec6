// Installing a verified package for real: the test program update_probe runs check_for_updates with the libcurl
// client and the detached installer start against a loopback server, with packages signed by minisign, and is
// expected to end with exit code 0 once the stand-in installer has started.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "host/tests/update_test_support.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::Route;

// The version the probe program reports is part of this path; when it changes, this must change
// too, or the probe finds no release.
const std::string kCheckPath = "/api/updater/check/linux/0.2.9004";

// A newline at the end of the text adds no empty line, so the last element is the last line
// written.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A missing folder answers false; is_empty alone would throw for it.
bool is_empty_dir(const fs::path& dir) { return fs::is_directory(dir) && fs::is_empty(dir); }

// Each test gets its own folder, signing keys and server. A test calls offer to publish a signed
// release and then run_probe, which runs the real update in another process and returns its exit
// code and error output; what the installer did is read from the record file.
class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = test::MinisignKeys::generate(dir_.path());
    fs::create_directory(install_dir_);
  }

  // A stand-in installer: records its path, its arguments and its session id, then ends.
  std::string recording_script() const {
    // The record is written under a temporary name and then renamed, so a test that waits for the
    // file never reads half of it. The session id is the sixth field of /proc/PID/stat, hence the
    // five skipped fields before it.
    std::string rec = record_.string();
    return "#!/bin/sh\n"
           "{ printf '%s\\n' \"$0\" \"$@\"; read -r _ _ _ _ _ sid _ < /proc/$$/stat; echo \"sid=$sid\"; } > '" +
           rec + ".tmp' && mv '" + rec + ".tmp' '" + rec + "'\n";
  }

  // Signs `package` and offers release 0.3.0 whose download serves `served`.
  void offer(const std::string& package, const std::string& served) {
    // The signature is made over this file, while the server sends `served`. Passing two different
    // texts gives a download that does not match its signature.
    test::write_file(dir_.path() / "package", package);
    std::string signature = keys_.sign(dir_.path() / "package", false);
    server_.route("/files/installer", Route{200, served, "application/octet-stream"});
    nlohmann::json manifest = {
        {"version", "0.3.0"},
        {"platforms",
         {{"linux-x86_64", {{"url", server_.url("/files/installer")}, {"signature", test::base64(signature)}}}}}};
    server_.route(kCheckPath, Route{200, manifest.dump()});
  }

  std::vector<std::string> probe_args(const fs::path& temp_dir) const {
    // The installer test expects these same three values, in this order, after /ARGS.
    return {server_.url("/api"), keys_.key_setting(), temp_dir.string()};
  }

  struct ProbeRun {
    int exit_code;
    std::vector<std::string> stderr_lines;
  };
  ProbeRun run_probe(const fs::path& temp_dir) {
    std::vector<std::string> args{ZK_UPDATE_PROBE};
    for (auto& a : probe_args(temp_dir)) args.push_back(a);
    // Kept outside install_dir_, which the failure test expects to find empty.
    fs::path err = dir_.path() / "probe.err";
    int code = test::run_program(args, err);
    return {code, lines_of(test::read_file(err))};
  }

  // Must stay ahead of install_dir_ and record_: members are initialised in order of declaration
  // and both call dir_.path().
  test::TempDir dir_;
  fs::path install_dir_ = dir_.path() / "tmp";
  fs::path record_ = dir_.path() / "installer-record.txt";
  test::MinisignKeys keys_;
  test::LoopbackServer server_;
};

TEST_F(UpdateInstall, GoodPackageStartsTheInstallerDetachedAndTheProgramExitsZero) {
  const std::string script = recording_script();
  offer(script, script);
  auto run = run_probe(install_dir_);
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.stderr_lines);
  ASSERT_FALSE(run.stderr_lines.empty());
  // The last line on standard error is the final progress event, and its count must equal the full
  // package size.
  auto last = nlohmann::json::parse(run.stderr_lines.back());
  EXPECT_EQ(last["event"], "update-progress");
  EXPECT_EQ(last["payload"]["downloaded"], script.size());

  // The installer runs on its own after the program has ended.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The installer is not a child of this test, so it cannot be waited for; the loop looks for its
  // record every 20 ms for up to 30 seconds.
  while (!fs::exists(record_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(record_)) << "the stand-in installer did not run";
  auto record = lines_of(test::read_file(record_));
  // The script's path, four switches, the probe's three arguments and the session id make nine
  // lines.
  ASSERT_EQ(record.size(), 9u) << ::testing::PrintToString(record);
  EXPECT_EQ(fs::path(record[0]).parent_path(), install_dir_);
  // rfind with position 0 matches only at the start, so this tests the prefix of the file name.
  EXPECT_EQ(fs::path(record[0]).filename().string().rfind("zaykora-update-", 0), 0u);
  std::vector<std::string> expected{"/P", "/R", "/UPDATE", "/ARGS"};
  for (auto& a : probe_args(install_dir_)) expected.push_back(a);
  // The first line, the path, and the last, the session id, are left out of the comparison.
  EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end() - 1), expected);
  // getsid(0) is the session of this test; the installer must have one of its own.
  EXPECT_NE(record.back(), "sid=" + std::to_string(getsid(0))) << "the installer shares the test's session";
  EXPECT_EQ(test::read_file(record[0]), script);
}

TEST_F(UpdateInstall, FailuresStartNothingAndKeepTheProgramRunning) {
  const std::string script = recording_script();
  std::string tampered = script;
  // The added line goes after the #! line, so the script could still run and the signature is the
  // only thing that stops it.
  tampered.insert(tampered.find('\n') + 1, "# changed after signing\n");
  struct Case {
    const char* name;
    std::string signed_package;
    std::string served;
    fs::path temp_dir;
    std::vector<std::string> error;  // the answer text, line by line
  };
  // Each case fails at a later or different step: the signature does not match, a correctly signed
  // file cannot be executed, or the folder for the installer file does not exist.
  const Case cases[] = {
      {"tampered", script, tampered, install_dir_,
       {"Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again or "
        "contact support.",
        "Detail: The signature verification failed"}},
      {"not a program", "plain data\n", "plain data\n", install_dir_,
       {"Update installation failed.", "Detail: cannot start the installer: Exec format error"}},
      {"temp folder missing", script, script, dir_.path() / "missing",
       {"Update installation failed.",
        "Detail: cannot create the installer file in " + (dir_.path() / "missing").string() +
            ": No such file or directory"}},
  };
  for (const auto& c : cases) {
    offer(c.signed_package, c.served);
    auto run = run_probe(c.temp_dir);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    // Stops here when there are fewer than two lines, since end() - 2 below would point before the
    // start.
    ASSERT_GE(run.stderr_lines.size(), 2u) << c.name;
    // Progress events may come first, so only the last two lines are compared with the error text.
    EXPECT_EQ(std::vector<std::string>(run.stderr_lines.end() - 2, run.stderr_lines.end()), c.error) << c.name;
    EXPECT_TRUE(is_empty_dir(install_dir_)) << c.name << ": a package file was left behind";
    EXPECT_FALSE(fs::exists(record_)) << c.name;
  }
}

}  // namespace
}  // namespace zk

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

// Signs a small shell script with a freshly made key, offers it as an update on the loopback
// server and lets the separate probe program install it. A test calls offer() before run_probe(),
// because the probe fetches the manifest and the package while it runs. If the script gets
// started, it leaves a record file that tells how it was started; after a failure that file must
// not exist. The probe's exit code, its last stderr lines and the state of the temporary folder
// complete the picture.
const std::string kCheckPath = "/api/updater/check/linux/0.2.9004";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The is_directory test comes first because fs::is_empty throws for a missing path; a missing
// folder therefore gives false and fails the expectation instead of ending the test with an
// exception.
bool is_empty_dir(const fs::path& dir) { return fs::is_directory(dir) && fs::is_empty(dir); }

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys, package, record and probe output lie in dir_ itself. install_dir_ is a subfolder of
    // its own, so a file found there after a run can only come from the program being tested.
    keys_ = test::MinisignKeys::generate(dir_.path());
    fs::create_directory(install_dir_);
  }

  // A stand-in installer: records its path, its arguments, its session id and whether its own file can be
  // changed, and a copy of that file, then ends.
  std::string recording_script() const {
    // The script copies itself before it tries to append to its own file, so the copy shows what
    // was delivered even if the append succeeds. The session id is the sixth field of
    // /proc/PID/stat, hence five skipped words. The record is written under another name and then
    // moved, so a reader that sees it finds it complete, with the .content copy already beside it.
    std::string rec = record_.string();
    return "#!/bin/sh\n"
           "cat \"$0\" > '" +
           rec +
           ".content'\n"
           "if (printf x >> \"$0\") 2>/dev/null; then w=writable; else w=sealed; fi\n"
           "{ printf '%s\\n' \"$0\" \"$@\"; read -r _ _ _ _ _ sid _ < /proc/$$/stat; echo \"sid=$sid\"; echo \"$w\"; } "
           "> '" +
           rec + ".tmp' && mv '" + rec + ".tmp' '" + rec + "'\n";
  }

  // Signs `package` and offers release 0.3.0 whose download serves `served`.
  void offer(const std::string& package, const std::string& served) {
    // The signature covers `package` while the server hands out `served`; two different texts give
    // a download that does not match its signature.
    test::write_file(dir_.path() / "package", package);
    std::string signature = keys_.sign(dir_.path() / "package", false);
    server_.route("/files/installer", Route{200, served, "application/octet-stream"});
    // The offered 0.3.0 is higher than the 0.2.9004 in kCheckPath, which makes it an update.
    nlohmann::json manifest = {
        {"version", "0.3.0"},
        {"platforms",
         {{"linux-x86_64", {{"url", server_.url("/files/installer")}, {"signature", test::base64(signature)}}}}}};
    server_.route(kCheckPath, Route{200, manifest.dump()});
  }

  // Serves both to start the probe and to build the expected installer arguments, since the
  // installer receives these same values after /ARGS.
  std::vector<std::string> probe_args(const fs::path& temp_dir, bool temp_file_only = false) const {
    std::vector<std::string> args{server_.url("/api"), keys_.key_setting(), temp_dir.string()};
    if (temp_file_only) args.push_back("temp-file-only");
    return args;
  }

  struct ProbeRun {
    int exit_code;
    std::vector<std::string> stderr_lines;
  };
  // Runs the probe, after `prefix` (a program that runs the rest of its arguments) when one is given.
  ProbeRun run_probe(const fs::path& temp_dir, bool temp_file_only = false,
                     const std::vector<std::string>& prefix = {}) {
    // The prefix must come first: it is the program that is run, and the probe with its arguments
    // becomes its tail.
    std::vector<std::string> args = prefix;
    args.push_back(ZK_UPDATE_PROBE);
    for (auto& a : probe_args(temp_dir, temp_file_only)) args.push_back(a);
    fs::path err = dir_.path() / "probe.err";
    int code = test::run_program(args, err);
    return {code, lines_of(test::read_file(err))};
  }

  // The stand-in installer's record once it has run (it runs on its own after the program has ended).
  std::vector<std::string> wait_for_record() const {
    // Gives up after 30 seconds with an empty list, so the caller can fail with its own message
    // instead of hanging. The steady clock keeps the limit free of changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(record_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(record_) ? lines_of(test::read_file(record_)) : std::vector<std::string>{};
  }

  test::TempDir dir_;
  // This and record_ are initialised from dir_, so they must stay declared after it.
  fs::path install_dir_ = dir_.path() / "tmp";
  fs::path record_ = dir_.path() / "installer-record.txt";
  test::MinisignKeys keys_;
  test::LoopbackServer server_;
};

TEST_F(UpdateInstall, GoodPackageStartsTheInstallerDetachedAndTheProgramExitsZero) {
  const std::string script = recording_script();
  offer(script, script);
  struct Case {
    const char* name;
    bool temp_file_only;
  };
  for (const Case& c : {Case{"from a sealed memory file", false}, Case{"from a temporary file", true}}) {
    // Without this the second case would find the first case's record at once and check the wrong
    // run.
    fs::remove(record_);
    auto run = run_probe(install_dir_, c.temp_file_only);
    ASSERT_EQ(run.exit_code, 0) << c.name << ::testing::PrintToString(run.stderr_lines);
    ASSERT_FALSE(run.stderr_lines.empty());
    auto last = nlohmann::json::parse(run.stderr_lines.back());
    EXPECT_EQ(last["event"], "update-progress");
    EXPECT_EQ(last["payload"]["downloaded"], script.size());

    auto record = wait_for_record();
    ASSERT_FALSE(record.empty()) << c.name << ": the stand-in installer did not run";
    std::vector<std::string> expected{"/P", "/R", "/UPDATE", "/ARGS"};
    for (auto& a : probe_args(install_dir_, c.temp_file_only)) expected.push_back(a);
    // The three extra lines are the script's path in front and the session id and the writable or
    // sealed word at the end. With the temporary file there are 4 + 4 expected arguments, so 11
    // lines.
    ASSERT_EQ(record.size(), expected.size() + 3) << ::testing::PrintToString(record);
    // Started from its open file, never from a name in a folder.
    EXPECT_EQ(record[0].rfind("/dev/fd/", 0), 0u) << record[0];
    EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end() - 2), expected) << c.name;
    EXPECT_NE(record[record.size() - 2], "sid=" + std::to_string(getsid(0)))
        << "the installer shares the test's session";
    // Only the memory file is required to refuse changes; the word recorded for a temporary file
    // is not checked.
    if (!c.temp_file_only) {
      EXPECT_EQ(record.back(), "sealed");
    }
    EXPECT_EQ(test::read_file(record_.string() + ".content"), script) << c.name;
    EXPECT_TRUE(is_empty_dir(install_dir_)) << c.name << ": an installer file was left behind";
  }
}

TEST_F(UpdateInstall, AFolderThatMayNotRunProgramsGetsAClearText) {
  // A private mount namespace with a noexec folder (needs the right to mount; skipped elsewhere).
  const fs::path noexec = dir_.path() / "noexec";
  fs::create_directory(noexec);
  // For sh -c the folder after the script text becomes $0 and what is appended later becomes "$@".
  // The mount exists only in the namespace made by unshare, so it needs no unmounting.
  const std::vector<std::string> in_noexec_mount = {
      "unshare",      "-m", "sh", "-c", "mount -t tmpfs -o noexec,mode=0700 zk-noexec \"$0\" && exec \"$@\"",
      noexec.string()};
  std::vector<std::string> probe_mount = in_noexec_mount;
  // A trial run with `true` shows whether mounting is permitted here, before any expectation
  // depends on it.
  probe_mount.push_back("true");
  if (test::run_program(probe_mount) != 0) GTEST_SKIP() << "cannot mount a noexec folder here";

  const std::string script = recording_script();
  offer(script, script);
  // Temp-file-only mode makes the program use the noexec folder; a memory file would not be
  // affected by it.
  auto run = run_probe(noexec, true, in_noexec_mount);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_GE(run.stderr_lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(run.stderr_lines.end() - 2, run.stderr_lines.end()),
            (std::vector<std::string>{"Update installation failed.",
                                      "Detail: cannot start the installer: this system does not allow programs to "
                                      "run from the temporary folder " +
                                          noexec.string() + " (Permission denied)"}));
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(UpdateInstall, FailuresStartNothingAndKeepTheProgramRunning) {
  const std::string script = recording_script();
  std::string tampered = script;
  // The extra line goes in after the #! line, so the changed script could still run and only the
  // signature check stands in its way.
  tampered.insert(tampered.find('\n') + 1, "# changed after signing\n");
  struct Case {
    const char* name;
    std::string signed_package;
    std::string served;
    fs::path temp_dir;
    std::vector<std::string> error;  // the answer text, line by line
    bool temp_file_only = false;
  };
  // The second package is signed and served unchanged, so it passes verification and fails only
  // when the system tries to execute it. The third needs temp-file-only mode, since a memory file
  // would not need the missing folder.
  const Case cases[] = {
      {"tampered",
       script,
       tampered,
       install_dir_,
       {"Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again or "
        "contact support.",
        "Detail: The signature verification failed"}},
      {"not a program",
       "plain data\n",
       "plain data\n",
       install_dir_,
       {"Update installation failed.", "Detail: cannot start the installer: Exec format error"}},
      {"temp folder missing, no memory file",
       script,
       script,
       dir_.path() / "missing",
       {"Update installation failed.", "Detail: cannot create the installer file in " +
                                           (dir_.path() / "missing").string() + ": No such file or directory"},
       true},
  };
  for (const auto& c : cases) {
    offer(c.signed_package, c.served);
    auto run = run_probe(c.temp_dir, c.temp_file_only);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    // Fewer than two lines would make end() - 2 point before the start, so the test stops here in
    // that case.
    ASSERT_GE(run.stderr_lines.size(), 2u) << c.name;
    EXPECT_EQ(std::vector<std::string>(run.stderr_lines.end() - 2, run.stderr_lines.end()), c.error) << c.name;
    EXPECT_TRUE(is_empty_dir(install_dir_)) << c.name << ": a package file was left behind";
    EXPECT_FALSE(fs::exists(record_)) << c.name;
  }
}

}  // namespace
}  // namespace zk

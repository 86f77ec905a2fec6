// Where a raw job's file goes and when jobs are captured instead of printed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "host/printing/raw_job.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(RawJobSettingsTest, JobFileInAFolderOfTheUsersOwn) {
  // An absolute runtime folder is used directly. Otherwise the file goes into a zaykora folder
  // with the uid in its name, under tmpdir or, without one, under /tmp. Empty strings count as not
  // set, so an empty capture value does not turn capturing on.
  struct Case {
    const char* runtime;
    const char* tmpdir;
    const char* capture;
    uid_t uid;
    const char* job_file;
    std::optional<std::string> capture_dir;
  } cases[] = {
      {"/run/user/1000", "/var/tmp", nullptr, 1000, "/run/user/1000/zk_escpos_job.bin", std::nullopt},
      {nullptr, nullptr, nullptr, 1000, "/tmp/zaykora-1000/zk_escpos_job.bin", std::nullopt},
      {"", "", "", 1001, "/tmp/zaykora-1001/zk_escpos_job.bin", std::nullopt},
      {"run/user/7", nullptr, nullptr, 7, "/tmp/zaykora-7/zk_escpos_job.bin", std::nullopt},  // relative: ignored
      {nullptr, "/home/o'brien/tmp/", "/srv/capture", 42, "/home/o'brien/tmp/zaykora-42/zk_escpos_job.bin",
       "/srv/capture"},
  };
  for (const Case& c : cases) {
    const RawJobSettings s = raw_job_settings(c.runtime, c.tmpdir, c.capture, c.uid);
    EXPECT_EQ(s.job_file.string(), c.job_file);
    // Set in every case, also when the runtime folder is used as it is.
    EXPECT_TRUE(s.private_folder);
    EXPECT_EQ(s.capture_dir ? std::optional<std::string>(s.capture_dir->string()) : std::nullopt, c.capture_dir);
  }
}

// Accepts every printer and job, so an error in the test below can only come from the handling of
// the job file. The bytes are copied because a string_view does not own them.
struct RecordingPrinters : PrinterAccess {
  std::vector<std::string> jobs;
  Result<std::vector<std::string>> list_printers() override { return std::vector<std::string>{}; }
  Result<void> check_printer(const std::string&) override { return {}; }
  Result<void> submit_raw_job(const std::string&, std::string_view bytes) override {
    jobs.emplace_back(bytes);
    return {};
  }
};

TEST(RawJobTest, TheJobFolderIsMadePrivateAndAnyOtherIsRefused) {
  test::TempDir dir("zk_job");
  const uid_t me = ::geteuid();
  RecordingPrinters printers;

  // Missing: made with mode 0700, then used.
  RawJobSettings fresh = raw_job_settings(nullptr, dir.path().c_str(), nullptr, me);
  ASSERT_TRUE(send_raw_job(printers, fresh, "P", "ticket").ok());
  const fs::path folder = dir.path() / ("zaykora-" + std::to_string(me));
  // lstat does not follow links, so a link in place of the folder would show up in the mode.
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  // The mask removes the file type bits and keeps the permissions with the setuid, setgid and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(test::read_file(folder / "zk_escpos_job.bin"), "ticket");
  EXPECT_EQ(printers.jobs, std::vector<std::string>{"ticket"});

  // Folders another account could have prepared are refused before anything is written.
  fs::create_directory(dir.path() / "elsewhere");
  fs::create_directory(dir.path() / "open");
  // Set after creation because the umask would take bits away from a mode given to mkdir. The
  // error text must show the full 0777.
  fs::permissions(dir.path() / "open", fs::perms::all);
  // Only the paths are built here; the link and the file themselves are made below, before the
  // loop uses them.
  struct Case {
    const char* name;
    fs::path runtime;
    std::string error;
  } cases[] = {
      {"a link", dir.path() / "link", "the folder " + (dir.path() / "link").string() + " is a symbolic link"},
      {"open to others", dir.path() / "open",
       "the folder " + (dir.path() / "open").string() + " is open to other users (mode 0777)"},
      {"a file", dir.path() / "file", "the folder " + (dir.path() / "file").string() + " is not a folder"},
  };
  // The link points to an ordinary folder of the same user, so the link itself is the reason for
  // the refusal.
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "link");
  test::write_file(dir.path() / "file", "x");
  for (const Case& c : cases) {
    // Passed as the runtime folder, the path gets no subfolder, so the prepared entry itself is
    // the one checked.
    RawJobSettings s = raw_job_settings(c.runtime.c_str(), nullptr, nullptr, me);
    EXPECT_EQ(send_raw_job(printers, s, "P", "second").error(), "Failed to write temp file: " + c.error) << c.name;
  }
  // Another account's folder (only root can make one here).
  if (me == 0) {
    fs::create_directory(dir.path() / "theirs");
    // Mode 0700 rules out the permission error and leaves the owner as the only reason.
    fs::permissions(dir.path() / "theirs", fs::perms::owner_all);
    ASSERT_EQ(::chown((dir.path() / "theirs").c_str(), 65534, 65534), 0);
    RawJobSettings s = raw_job_settings((dir.path() / "theirs").c_str(), nullptr, nullptr, me);
    EXPECT_EQ(send_raw_job(printers, s, "P", "second").error(),
              "Failed to write temp file: the folder " + (dir.path() / "theirs").string() + " belongs to another user");
  }
  // Checks the link's target: nothing was written through it.
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "open"));
  // Only the first ticket reached the printers; the refused jobs stopped before submit_raw_job().
  EXPECT_EQ(printers.jobs.size(), 1u);
}

}  // namespace
}  // namespace zk

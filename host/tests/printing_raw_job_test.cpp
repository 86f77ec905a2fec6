// Where a raw job's file goes and when jobs are captured instead of printed.
#include <gtest/gtest.h>

#include "host/printing/raw_job.h"

namespace zk {
namespace {

// An empty variable counts the same as an unset one, which is passed as null: the job file falls
// back to /tmp and nothing is captured.
TEST(RawJobSettingsTest, TempFolderAndCaptureFolderFromTheEnvironment) {
  struct Case {
    const char* tmpdir;
    const char* capture;
    const char* job_file;
    std::optional<std::string> capture_dir;
  } cases[] = {
      {nullptr, nullptr, "/tmp/zk_escpos_job.bin", std::nullopt},
      {"", "", "/tmp/zk_escpos_job.bin", std::nullopt},
      {"/run/user/1000", nullptr, "/run/user/1000/zk_escpos_job.bin", std::nullopt},
      {"/home/o'brien/tmp/", "/srv/capture", "/home/o'brien/tmp/zk_escpos_job.bin", "/srv/capture"},
  };
  for (const Case& c : cases) {
    // A trailing slash on the folder is not doubled, and a capture folder leaves the job file's
    // path unchanged.
    const RawJobSettings s = raw_job_settings(c.tmpdir, c.capture);
    EXPECT_EQ(s.job_file.string(), c.job_file);
    EXPECT_EQ(s.capture_dir ? std::optional<std::string>(s.capture_dir->string()) : std::nullopt, c.capture_dir);
  }
}

}  // namespace
}  // namespace zk

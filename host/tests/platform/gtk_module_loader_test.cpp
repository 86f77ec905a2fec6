// The GTK/WebKit module is loaded only for the window and the dialogs: found beside the program or
// in the installed tree, and reported when it is missing or unusable. Runs the real program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_config.h"
#include "host/platform/gtk_module_loader.h"
#include "host/tests/program_run.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

using test::read_file;

class GtkModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zk_module_XXXXXX").string();
    work_ = mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (!work_.empty()) fs::remove_all(work_);
  }

  // Runs the program without a display, so that a loaded module cannot open a window or dialog.
  test::ProgramRun run(const fs::path& program, const std::vector<std::string>& args,
                       std::vector<std::string> extra_env = {}) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                    "HOME=" + work_.string(),
                                    "TMPDIR=" + work_.string(),
                                    "XDG_DATA_HOME=" + work_.string(),
                                    "XDG_CACHE_HOME=" + work_.string(),
                                    "CUPS_SERVER=" + (work_ / "no-cupsd").string()};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(std::move(argv), std::move(env), work_);
  }

  // A copy of the program alone in a folder of its own.
  fs::path program_alone() {
    const fs::path folder = work_ / "alone";
    fs::create_directories(folder);
    fs::copy_file(fs::path(ZK_BINARY_DIR) / "zaykora", folder / "zaykora");
    return folder / "zaykora";
  }

  fs::path work_;
};

const fs::path kBuiltProgram = fs::path(ZK_BINARY_DIR) / "zaykora";

TEST_F(GtkModuleTest, CommandsWithoutWindowOrDialogNeverLoadGtkOrWebKit) {
  const std::vector<std::vector<std::string>> runs = {
      {"--version"},
      {"invoke", "get_app_version"},
      {"invoke", "list_local_printers"},
      {"invoke", "save_order_locally", R"({"orderJson":"{\"id\":\"o-1\"}","targetDir":")" + work_.string() + "\"}"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    // The dynamic loader names every library it loads, at start and later.
    const test::ProgramRun result = run(kBuiltProgram, args, {"LD_DEBUG=files"});
    EXPECT_NE(result.err.find("libcups"), std::string::npos) << "no loader trace";
    for (const char* library : {"libzaykora-gtk.so", "libgtk-3.so", "libwebkit2gtk", "libgdk-3.so"}) {
      EXPECT_EQ(result.err.find(library), std::string::npos) << library;
    }
  }
  // A dialog command loads the module (and with it GTK); without a display it answers a cancel.
  const test::ProgramRun dialog = run(kBuiltProgram, {"invoke", "select_directory"}, {"LD_DEBUG=files"});
  EXPECT_NE(dialog.err.find("libzaykora-gtk.so"), std::string::npos);
  EXPECT_NE(dialog.err.find("libgtk-3.so"), std::string::npos);
  EXPECT_EQ(dialog.out, "null\n");
}

TEST_F(GtkModuleTest, OnlyTestBuildsReadTheTestPageScript) {
  // A script that cannot be read stops a test build before the window; a release build never looks at it and
  // fails only for the missing display.
  const test::ProgramRun result = run(kBuiltProgram, {}, {"ZAYKORA_TEST_PAGE_SCRIPT=/nonexistent/page.js"});
  EXPECT_EQ(result.status, 1);
  if (config::kTestPageScript) {
    EXPECT_EQ(result.err,
              "the generated Host `Context` panicked during creation\n"
              "cannot read the test page script /nonexistent/page.js\n");
  } else {
    EXPECT_EQ(result.err, "error while running host application\n");
  }
}

TEST_F(GtkModuleTest, TheInstalledProgramFindsItsModule) {
  const fs::path prefix = work_ / "prefix";
  const std::string install = std::string(ZK_CMAKE_COMMAND) + " --install " + ZK_BINARY_DIR +
                              " --component terminal --prefix " + prefix.string() + " > " +
                              (work_ / "install.log").string() + " 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << read_file(work_ / "install.log");
  const fs::path program = prefix / "bin" / "zaykora";
  ASSERT_TRUE(fs::exists(program));

  // Found: a dialog without a display is a plain cancel, and the window fails only for the display.
  test::ProgramRun result = run(program, {"invoke", "select_directory"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "null\n");
  EXPECT_EQ(result.err, "");
  result = run(program, {"invoke", "save_csv_file", R"({"content":"a,b\n","defaultName":"orders.csv"})"});
  EXPECT_EQ(result.out, "false\n");
  EXPECT_EQ(result.err, "");
  result = run(program, {});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error while running host application\n");
}

TEST_F(GtkModuleTest, AMissingOrBrokenModuleIsReportedWithTheLoadersReason) {
  const fs::path installed = gtk_module_candidates({}).back();
  if (fs::exists(installed)) GTEST_SKIP() << "a module is installed at " << installed << "; it would be found";
  const fs::path program = program_alone();
  const fs::path module = program.parent_path() / "libzaykora-gtk.so";
  struct Case {
    std::string name;
    std::string module_content;  // empty: no module file
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing", "", module.string() + ": cannot open shared object file: No such file or directory"},
      {"not a library", std::string(128, 'x'), module.string() + ": invalid ELF header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(module);
    if (!c.module_content.empty()) std::ofstream(module) << c.module_content;

    test::ProgramRun result = run(program, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error while running host application\n" + c.reason + "\n");

    // The dialogs answer as cancelled; commands that need no module are not affected.
    result = run(program, {"invoke", "select_directory"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "null\n");
    EXPECT_EQ(result.err, "the dialog cannot be shown\n" + c.reason + "\n");
    result = run(program, {"invoke", "save_csv_file", R"({"content":"a,b\n","defaultName":"orders.csv"})"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "false\n");
    EXPECT_EQ(result.err, "the dialog cannot be shown\n" + c.reason + "\n");
    result = run(program, {"invoke", "get_app_version"});
    EXPECT_EQ(result.out, std::string("\"") + config::kVersion + "\"\n");
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace zk

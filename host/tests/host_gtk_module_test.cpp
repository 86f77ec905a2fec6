// The GTK/WebKit module is loaded only for the window and the dialogs: found beside the program or
// in the installed tree, and reported when it is missing or unusable. Runs the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_config.h"
#include "host/platform/gtk_module_loader.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

using test::read_file;

struct RunResult {
  int status = -1;
  std::string out, err;
};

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
  RunResult run(const fs::path& program, const std::vector<std::string>& args,
                std::vector<std::string> extra_env = {}) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                    "HOME=" + work_.string(),
                                    "TMPDIR=" + work_.string(),
                                    "XDG_DATA_HOME=" + work_.string(),
                                    "XDG_CACHE_HOME=" + work_.string(),
                                    "CUPS_SERVER=" + (work_ / "no-cupsd").string()};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const fs::path out = work_ / "stdout", err = work_ / "stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult result;
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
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
    const RunResult result = run(kBuiltProgram, args, {"LD_DEBUG=files"});
    EXPECT_NE(result.err.find("libcups"), std::string::npos) << "no loader trace";
    for (const char* library : {"libzaykora-gtk.so", "libgtk-3.so", "libwebkit2gtk", "libgdk-3.so"}) {
      EXPECT_EQ(result.err.find(library), std::string::npos) << library;
    }
  }
  // A dialog command loads the module (and with it GTK); without a display it answers a cancel.
  const RunResult dialog = run(kBuiltProgram, {"invoke", "select_directory"}, {"LD_DEBUG=files"});
  EXPECT_NE(dialog.err.find("libzaykora-gtk.so"), std::string::npos);
  EXPECT_NE(dialog.err.find("libgtk-3.so"), std::string::npos);
  EXPECT_EQ(dialog.out, "null\n");
}

TEST_F(GtkModuleTest, OnlyTestBuildsReadTheTestPageScript) {
  // A script that cannot be read stops a test build before the window; a release build never looks at it and
  // fails only for the missing display.
  const RunResult result = run(kBuiltProgram, {}, {"ZAYKORA_TEST_PAGE_SCRIPT=/nonexistent/page.js"});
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
  RunResult result = run(program, {"invoke", "select_directory"});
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

    RunResult result = run(program, {});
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

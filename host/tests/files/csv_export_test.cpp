// save_csv_file and select_directory behind the dialog interface (no display needed).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/files/csv_export.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// Answers what a user would pick, and remembers what the dialog was asked to suggest.
class ScriptedDialogs : public FileDialogs {
 public:
  std::optional<std::string> answer;
  std::string suggested;
  int shown = 0;

  std::optional<std::string> choose_csv_save_path(const std::string& suggested_name) override {
    ++shown;
    suggested = suggested_name;
    return answer;
  }
  std::optional<std::string> choose_order_log_folder() override {
    ++shown;
    return answer;
  }
};

TEST(CsvExportTest, WritesExactlyTheContentItWasGiven) {
  test::TempDir dir("zk_csv");
  ScriptedDialogs dialogs;
  const fs::path file = dir.path() / "orders.csv";
  dialogs.answer = file.string();
  struct Case {
    std::string content;
  } cases[] = {
      {"Bill,Amount\r\n1,\xE2\x82\xB9"
       "120.50\n"},  // rupee sign as UTF-8, CRLF kept, no byte-order mark
      {"short"},     // replaces the longer content before it
      {""},          // an empty export still makes an (empty) file
  };
  for (const Case& c : cases) {
    const CommandResult outcome = save_csv_file(dialogs, c.content, "orders_2025-03-14.csv");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), true);
    EXPECT_EQ(read_file(file), c.content);
  }
  EXPECT_EQ(dialogs.suggested, "orders_2025-03-14.csv");
  EXPECT_EQ(dialogs.shown, 3);
}

TEST(CsvExportTest, CancelOrFailureAnswersFalse) {
  test::TempDir dir("zk_csv");
  ScriptedDialogs dialogs;
  EXPECT_EQ(save_csv_file(dialogs, "a,b\n", "x.csv").value(), false);  // cancelled
  EXPECT_TRUE(fs::is_empty(dir.path()));

  for (const fs::path& target : {dir.path() / "missing" / "x.csv", dir.path(), fs::path("/dev/full")}) {
    dialogs.answer = target.string();
    const CommandResult outcome = save_csv_file(dialogs, "a,b\n", "x.csv");
    EXPECT_TRUE(outcome.ok()) << target;  // never an error text
    EXPECT_EQ(outcome.value(), false) << target;
  }
}

TEST(CsvExportTest, SelectDirectoryAnswersThePathOrNull) {
  ScriptedDialogs dialogs;
  EXPECT_TRUE(select_directory(dialogs).value().is_null());
  dialogs.answer = "/home/asha/Orders 2025";
  EXPECT_EQ(select_directory(dialogs).value(), "/home/asha/Orders 2025");
  dialogs.answer = "/mnt/caf\xE9";  // a Latin-1 name on disk
  EXPECT_EQ(select_directory(dialogs).value(), "/mnt/caf\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zk

// The Win32 file layer: names made from UTF-8 land on the disk as those characters, the month log and CSV export
// in folders with Devanagari names, and an atomic replace of a journal document that survives the writer being
// ended by TerminateProcess at any moment.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/files/csv_export.h"
#include "host/files/offline_journal.h"
#include "host/files/order_log.h"
#include "host/io/utf8_path.h"
#include "host/platform/windows/nsis_installer_launcher.h"
#include "host/platform/windows/win32_text.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

using namespace std::chrono_literals;

// True when the folder holds an entry of exactly this UTF-16 name.
bool holds_entry(const std::filesystem::path& folder, const std::wstring& name) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = folder.native() + L"\\*";
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool seen = false;
  do {
    seen = seen || name == found.cFileName;
  } while (!seen && ::FindNextFileW(search, &found));
  ::FindClose(search);
  return seen;
}

TEST(WindowsFiles, Utf8NamesLandAsTheirCharacters) {
  test::TempDir temp;
  struct Case {
    const char* utf8;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"café.csv", L"caf\u00e9.csv"},
      {"बिक्री रिपोर्ट.csv", L"\u092c\u093f\u0915\u094d\u0930\u0940 \u0930\u093f\u092a\u094b\u0930\u094d\u091f.csv"},
      {"₹ total.csv", L"\u20b9 total.csv"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string path = path_to_utf8(temp.path()) + "\\" + c.utf8;
    ASSERT_TRUE(write_csv_file(path, "a,b\n"));
    EXPECT_TRUE(holds_entry(temp.path(), c.wide));
    EXPECT_EQ(test::read_file(path_from_utf8(path)), "a,b\n");
  }
}

TEST(WindowsFiles, MonthLogInDevanagariFolder) {
  test::TempDir temp;
  const std::string folder = path_to_utf8(temp.path()) + "\\रसोई";
  const auto now = std::chrono::sys_days(std::chrono::year(2025) / 3 / 14) + 10h;
  auto first = save_order_locally(R"({"billNumber":7,"id":"o-1","items":[{"name":"चाय","quantity":2}]})", folder, now);
  ASSERT_TRUE(first) << first.error();
  auto second = save_order_locally(R"({"billNumber":8,"id":"o-2"})", folder, now);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first->get<std::string>(), folder + "\\LocalOrders\\March_2025_Orders.csv");
  EXPECT_TRUE(holds_entry(temp.path(), L"\u0930\u0938\u094b\u0908"));
  const std::string text = test::read_file(path_from_utf8(first->get<std::string>()));
  EXPECT_EQ(text, std::string(kOrderLogHeader) + "7,\"o-1\",\"\",\"N/A\",0,0,0,\"CASH\",\"PENDING\",\"चाय (x2)\"\n" +
                      "8,\"o-2\",\"\",\"N/A\",0,0,0,\"CASH\",\"PENDING\",\"\"\n");
}

TEST(WindowsFiles, JournalRoundTripInDevanagariFolder) {
  test::TempDir temp;
  const OfflineJournal journal(path_from_utf8(path_to_utf8(temp.path()) + "\\ज़ायकोरा") / kJournalFolderName);
  ASSERT_TRUE(journal.write("queue", "[1,2]"));
  ASSERT_TRUE(journal.write("queue", "[3]"));
  auto read = journal.read("queue");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->get<std::string>(), "[3]");
  auto missing = journal.read("other");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->is_null());
}

// The document written by the child's round n: n, then filler, then n again, so that a torn file shows.
std::string journal_value(int n) {
  return std::to_string(n) + ":" + std::string(200000, static_cast<char>('a' + n % 26)) + ":" + std::to_string(n);
}

bool is_whole_journal_value(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  return text == journal_value(std::stoi(text.substr(0, colon)));
}

std::filesystem::path this_program() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::filesystem::path(std::wstring(path, n));
}

TEST(WindowsFiles, JournalReplaceSurvivesTerminateProcess) {
  test::TempDir temp;
  const auto folder = temp.path() / L"profile" / kJournalFolderName;
  const OfflineJournal journal(folder);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const std::wstring command = quote_argument(this_program().native()) + L" --journal-writer " +
                                 quote_argument(folder.native()) + L" " + std::to_wstring(round * 1000);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring line = command;
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    // Ended in the middle of its writes: once it has replaced the document a few times (round 0) or at once.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    const int wanted = round == 0 ? 3 : round;
    for (;;) {
      auto read = journal.read("queue");
      ASSERT_TRUE(read) << read.error();
      if (read->is_string() && std::stoi(read->get<std::string>()) >= round * 1000 + wanted) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer made no progress";
      ::Sleep(1);
    }
    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    auto read = journal.read("queue");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->is_string());
    EXPECT_TRUE(is_whole_journal_value(read->get<std::string>()));
  }
}

}  // namespace

// The child of JournalReplaceSurvivesTerminateProcess: replaces the document again and again until it is ended.
// A replace refused while the test reads the document (Windows does not rename over an open file) is tried again.
int run_journal_writer(const std::filesystem::path& folder, int first) {
  const OfflineJournal journal(folder);
  for (int n = first;;) {
    if (journal.write("queue", journal_value(n))) ++n;
  }
}

}  // namespace zk

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--journal-writer") {
    return zk::run_journal_writer(std::filesystem::path(argv[2]), std::stoi(argv[3]));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

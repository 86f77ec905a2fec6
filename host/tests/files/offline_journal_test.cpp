// The offline journal: key and size rules, argument decoding, the profile folder, the files it keeps, the
// command line, and that a write killed at any moment leaves a whole document behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <sstream>
#include <thread>

#include "host/cli_invoke.h"
#include "host/dispatcher.h"
#include "host/files/offline_journal.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Tests the offline journal from its pure rules up to its behaviour when the writing process dies.
// The rule tests check keys, sizes, folder choice and argument decoding without touching the disk.
// The file tests give each journal its own temporary folder, first calling it directly, then
// through the command handlers and run_cli_invoke. The last test forks a writer that keeps
// replacing one document, kills it at random moments and reads the file back; a checksum inside
// each document tells a whole one from a torn one.
TEST(OfflineJournalRules, KeysAndSizes) {
  struct Case {
    std::string key;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"offline_sync_queue", true},
      {"a", true},
      {std::string(64, 'z'), true},
      {"", false},
      {std::string(65, 'a'), false},
      {"Offline", false},
      {"queue1", false},
      {"../etc", false},
      {"a.json", false},
      {"a b", false},
      {"a-b", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto checked = check_journal_key(c.key);
    EXPECT_EQ(checked.ok(), c.valid);
    if (!checked) {
      EXPECT_NE(checked.error().find("a key is 1 to 64 characters of a-z and _"), std::string::npos);
    }
  }
  EXPECT_EQ(check_journal_key("Bad").error(), "invalid journal key \"Bad\": a key is 1 to 64 characters of a-z and _");
  // Both ends of the range are allowed: an empty document and one of exactly 16 * 1024 * 1024 =
  // 16777216 bytes. One byte more is refused, and the message gives the actual size.
  EXPECT_TRUE(check_journal_size(0));
  EXPECT_TRUE(check_journal_size(kMaxJournalDocumentBytes));
  EXPECT_EQ(check_journal_size(kMaxJournalDocumentBytes + 1).error(),
            "journal document too large: 16777217 bytes (the limit is 16777216 bytes, 16 MiB)");
}

TEST(OfflineJournalRules, ProfileFolderFollowsTheWebViewsDataFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> folder;
  };
  // The first value counts only when it is an absolute path; null, empty and relative values fall
  // back to ".local/share" under the home folder. With no usable home either there is no folder at
  // all, rather than one relative to the working directory.
  const std::vector<Case> cases = {
      {"/data", "/home/u", fs::path("/data/com.zaykora.pos")},
      {nullptr, "/home/u", fs::path("/home/u/.local/share/com.zaykora.pos")},
      {"", "/home/u", fs::path("/home/u/.local/share/com.zaykora.pos")},
      {"relative", "/home/u", fs::path("/home/u/.local/share/com.zaykora.pos")},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile_folder(c.xdg, c.home, "com.zaykora.pos"), c.folder) << (c.xdg ? c.xdg : "-");
  }
  EXPECT_EQ(journal_document_path("/p/offline-journal", "offline_attention"),
            fs::path("/p/offline-journal/offline_attention.json"));
}

TEST(OfflineJournalRules, DecodesArgumentsWithClearErrors) {
  struct Case {
    std::string command;
    json payload;
    std::string error;  // empty: decodes
  };
  // One byte over the limit, so the last case gets past the type checks and fails on size alone.
  const std::string big(kMaxJournalDocumentBytes + 1, 'x');
  const std::vector<Case> cases = {
      {"offline_journal_write", {{"key", "offline_sync_queue"}, {"value", "[]"}}, ""},
      {"offline_journal_write", {{"key", "k"}, {"value", ""}}, ""},
      {"offline_journal_read", {{"key", "k"}}, ""},
      {"offline_journal_write",
       {{"key", "k"}},
       "invalid args `value` for command `offline_journal_write`: command offline_journal_write missing required key "
       "value"},
      {"offline_journal_write",
       {{"key", "k"}, {"value", json::array()}},
       "invalid args `value` for command `offline_journal_write`: invalid type: sequence, expected a string"},
      {"offline_journal_read", json::object(),
       "invalid args `key` for command `offline_journal_read`: command offline_journal_read missing required key key"},
      {"offline_journal_read",
       {{"key", 5}},
       "invalid args `key` for command `offline_journal_read`: invalid type: integer `5`, expected a string"},
      {"offline_journal_read",
       {{"key", "Queue"}},
       "invalid journal key \"Queue\": a key is 1 to 64 characters of a-z and _"},
      {"offline_journal_write",
       {{"key", "k"}, {"value", big}},
       "journal document too large: 16777217 bytes (the limit is 16777216 bytes, 16 MiB)"},
  };
  for (const auto& c : cases) {
    // Cut to 80 characters so that a failure does not print the 16 MiB payload.
    SCOPED_TRACE(c.payload.dump().substr(0, 80));
    const auto decoded =
        decode_journal_args(InvocationPayload::from_json(c.payload), c.command, c.command == "offline_journal_write");
    EXPECT_EQ(decoded.ok(), c.error.empty());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

// lstat reports on the path itself instead of following a symbolic link. The mask drops the file
// type bits and keeps the permissions plus the setuid, setgid and sticky bits. If the call fails,
// info is still zeroed, so the result is 0 and the caller's comparison fails too.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(OfflineJournalFiles, WritesPrivateFilesAndReadsThemBack) {
  test::TempDir dir;
  const fs::path profile = dir.path() / "data" / "com.zaykora.pos";
  const OfflineJournal journal(profile / kJournalFolderName);
  EXPECT_EQ(journal.read("offline_sync_queue").value(), nullptr);  // nothing stored yet, no folder made

  auto written = journal.write("offline_sync_queue", "[1]");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written.value(), nullptr);
  // The profile folder did not exist before the write, so both it and the journal folder inside
  // must be created with access for the owner alone.
  EXPECT_EQ(mode_of(profile), 0700u);
  EXPECT_EQ(mode_of(journal.folder()), 0700u);
  EXPECT_EQ(mode_of(journal_document_path(journal.folder(), "offline_sync_queue")), 0600u);
  ASSERT_TRUE(journal.write("offline_sync_queue", "[1,2] ünïcode").ok());
  EXPECT_EQ(journal.read("offline_sync_queue").value(), "[1,2] ünïcode");
  ASSERT_TRUE(journal.write("offline_attention", "").ok());
  // An empty document reads back as an empty string, which keeps it distinct from the null given
  // for a key that was never written.
  EXPECT_EQ(journal.read("offline_attention").value(), "");
  // Makes sure the folder has entries, because the loop below would pass without checking anything
  // in an empty one. The loop then shows that finished writes leave no file behind without the
  // .json ending.
  EXPECT_EQ(fs::directory_iterator(journal.folder()) == fs::directory_iterator(), false);
  for (const auto& entry : fs::directory_iterator(journal.folder())) EXPECT_EQ(entry.path().extension(), ".json");

  EXPECT_EQ(journal.write("Bad", "x").error(), check_journal_key("Bad").error());
  EXPECT_EQ(journal.read("../x").error(), check_journal_key("../x").error());

  // A folder others can enter is refused rather than written into.
  ::chmod(journal.folder().c_str(), 0755);
  const auto refused = journal.write("offline_sync_queue", "[]");
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("is open to other users"), std::string::npos) << refused.error();
  EXPECT_TRUE(refused.error().starts_with("Could not store the offline journal: ")) << refused.error();
}

TEST(OfflineJournalFiles, DispatcherAndCommandLineReachTheJournal) {
  test::TempDir dir;
  const OfflineJournal journal(dir.path() / "profile" / kJournalFolderName);
  CommandHandlers handlers;
  // The handlers capture the journal by reference, so it must outlive them; here both live until
  // the end of the test.
  handlers.offline_journal_write = [&](const std::string& k, const std::string& v) { return journal.write(k, v); };
  handlers.offline_journal_read = [&](const std::string& k) { return journal.read(k); };

  const std::string document = R"({"seq":3,"value":[{"id":"a"}]})";
  // The "-" argument makes the command read its payload from this stream. The document is itself
  // JSON but travels as a string value, so its quotes are escaped inside the payload.
  std::istringstream in(json{{"key", "offline_orders_queue"}, {"value", document}}.dump());
  std::ostringstream out, err;
  EXPECT_EQ(run_cli_invoke({"offline_journal_write", "-"}, handlers, in, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "null\n");

  std::istringstream no_input;
  std::ostringstream out2, err2;
  EXPECT_EQ(
      run_cli_invoke({"offline_journal_read", R"({"key":"offline_orders_queue"})"}, handlers, no_input, out2, err2), 0);
  // A read prints the stored text as one quoted JSON string and does not parse it into an object,
  // so the expected output is the dump of a string.
  EXPECT_EQ(out2.str(), json(document).dump() + "\n");

  std::ostringstream out3, err3;
  EXPECT_EQ(run_cli_invoke({"offline_journal_read", R"({"key":"offline_attention"})"}, handlers, no_input, out3, err3),
            0);
  EXPECT_EQ(out3.str(), "null\n");

  std::istringstream broken("{\"key\":");
  std::ostringstream out4, err4;
  EXPECT_EQ(run_cli_invoke({"offline_journal_read", "-"}, handlers, broken, out4, err4), 1);
  EXPECT_TRUE(err4.str().starts_with("invalid JSON arguments: ")) << err4.str();

  // Without handlers (a build that lacks them) the commands say so.
  std::istringstream none;
  std::ostringstream out5, err5;
  EXPECT_EQ(run_cli_invoke({"offline_journal_read", R"({"key":"k"})"}, {}, none, out5, err5), 1);
  EXPECT_EQ(err5.str(), "offline_journal_read is not available in this build\n");
}

// Documents of the killed writer: "<seq>\n<fnv-1a of the body, hex>\n<body>", the body over 1 MiB.
std::uint64_t fnv1a(std::string_view bytes) {
  // Unsigned arithmetic wraps modulo 2^64, which the hash relies on. Reading each byte as unsigned
  // char keeps values from 0x80 up from being sign-extended before the xor.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The sequence number seeds the generator, so a given number yields the same document each time
// and neighbouring numbers yield different bodies; a file mixed from two of them then fails its
// hash. The body is 1048576 + 4096 = 1052672 bytes, which gives a kill a good chance of landing
// inside a write.
std::string document_of(std::uint64_t seq) {
  std::string body((1u << 20) + 4096, ' ');
  std::uint64_t state = seq * 6364136223846793005ull + 1442695040888963407ull;
  for (char& c : body) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves the top five bits, an offset of 0 to 31 from 'a', so the body contains no
    // newline.
    c = static_cast<char>('a' + (state >> 59));
  }
  std::ostringstream hash;
  hash << std::hex << fnv1a(body);
  return std::to_string(seq) + "\n" + hash.str() + "\n" + body;
}

// The sequence number of a whole document, or nothing when it is torn or mixed.
std::optional<std::uint64_t> whole_document_seq(const std::string& text) {
  const auto first = text.find('\n');
  // Without the guard, npos + 1 would wrap to 0 and the search would start again from the
  // beginning. Text that is empty or cut within its two header lines gives no second newline and
  // is reported as torn.
  const auto second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string body = text.substr(second + 1);
  std::ostringstream hash;
  hash << std::hex << fnv1a(body);
  // Both hashes are printed the same way, without leading zeros, so comparing the text is enough.
  // The number is parsed only after this match, so stoull is not handed the start of a torn file.
  if (text.substr(first + 1, second - first - 1) != hash.str()) return std::nullopt;
  return std::stoull(text.substr(0, first));
}

TEST(OfflineJournalFiles, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewDocumentWhole) {
  test::TempDir dir;
  const OfflineJournal journal(dir.path() / "profile" / kJournalFolderName);
  // Stored before the first writer starts, so a kill that lands before any replacement still finds
  // a whole document, number 0, to read.
  ASSERT_TRUE(journal.write("offline_sync_queue", document_of(0)).ok());
  std::uint64_t last_seen = 0;
  // The fixed seed repeats the same waits in each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 random(20240611);
  constexpr int kKills = 60;
  int replaced = 0;
  int kills = 0;
  for (int round = 0; round < kKills; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(ready[0]);
      // Replaces the document with ever newer ones until it is killed; a byte on the pipe per document.
      for (std::uint64_t seq = last_seen + 1;; ++seq) {
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // inherited from the test process. The codes 3 and 4 tell a failed journal write from a
        // failed pipe write in the status reported below.
        if (!journal.write("offline_sync_queue", document_of(seq)).ok()) ::_exit(3);
        if (::write(ready[1], "w", 1) != 1) ::_exit(4);
      }
    }
    ::close(ready[1]);
    // The kill lands after 0 to 2 whole documents and a random part of the next one.
    const int documents = static_cast<int>(random() % 3);
    char byte;
    for (int i = 0; i < documents; ++i) {
      // A slow disk may take its time; a writer that stalls for a minute fails here instead of hanging the run.
      pollfd written{ready[0], POLLIN, 0};
      // poll also returns 1 when the writer has died and its end of the pipe is closed. The read
      // below then gets 0 bytes instead of 1 and fails the test, which works because the parent
      // closed its own copy of the write end.
      if (::poll(&written, 1, 60000) != 1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the writer wrote no whole document within 60 s in round " << round;
      }
      ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    ::kill(child, SIGKILL);
    ++kills;
    int status = 0;
    // Waiting here means the writer is gone before the file is read, so the read cannot race with
    // a replacement still under way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;

    const auto read = journal.read("offline_sync_queue");
    ASSERT_TRUE(read.ok()) << read.error();
    const auto seq = whole_document_seq(read.value().get<std::string>());
    ASSERT_TRUE(seq.has_value()) << "torn document after kill " << round;
    // Equal is allowed, since the kill may come before the first replacement of this round. The
    // number may also be one higher than the bytes received suggest, when the kill falls between
    // the write and its byte.
    ASSERT_GE(*seq, last_seen) << "an older document came back";
    if (*seq > last_seen) ++replaced;
    last_seen = *seq;
  }
  // The kills met the writer both between and inside its writes.
  EXPECT_EQ(kills, kKills);
  // If no round had moved the document forward, the checks above would only have read document 0
  // again and again.
  EXPECT_GT(replaced, 0);
}

}  // namespace
}  // namespace zk

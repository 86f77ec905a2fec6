// The monthly order log: file naming by UTC month, row fields, appending and its error texts.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "host/files/order_log.h"
#include "host/printing/ticket_time.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Checks the monthly order log in three layers: the file name chosen for a moment, the CSV row
// built from an order, and the save that creates the folder and appends that row. utc() turns
// calendar parts into the moments passed in, so the tests depend neither on the clock nor on the
// machine's zone. The save tests work in a temporary folder and compare the file's text with
// kHeader plus the expected rows. The time zone and the current directory belong to the whole
// process, so the tests that change them clear or restore them.
std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  // tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // timegm reads the parts as UTC; mktime would apply TZ and shift the cases that sit on a month's
  // edge.
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

using test::read_file;

const std::string kHeader =
    "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final Amount,Payment Method,Status,Items\n";
const auto kMarch = utc(2025, 3, 14, 12, 0);

// The pairs lie on both sides of a month's or a year's end: 23:59 on 31 December 2024 still
// belongs to December, 00:00 on 1 January 2026 already to January.
TEST(OrderLogTest, FileIsNamedAfterTheUtcMonth) {
  struct Case {
    std::chrono::system_clock::time_point when;
    const char* name;
  } cases[] = {
      {utc(2025, 3, 31, 23, 0), "March_2025_Orders.csv"},      {utc(2025, 4, 1, 0, 0), "April_2025_Orders.csv"},
      {utc(2024, 12, 31, 23, 59), "December_2024_Orders.csv"}, {utc(2026, 1, 1, 0, 0), "January_2026_Orders.csv"},
      {utc(2024, 2, 29, 10, 0), "February_2024_Orders.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(order_log_file_name(c.when), c.name);
}

TEST(OrderLogTest, MonthIsUtcWhileTicketsUseLocalTime) {
  // At 23:00 UTC on 31 March a PC at UTC+05:30 already shows 04:30 on 1 April.
  ASSERT_EQ(setenv("TZ", "IST-5:30", 1), 0);
  const auto when = utc(2025, 3, 31, 23, 0);
  const LocalDateTime local = local_date_time(when);
  // POSIX writes zones east of Greenwich with a minus sign, so IST-5:30 adds five and a half
  // hours: the ticket shows the next day and month while the log stays in March.
  EXPECT_EQ(date_dmy(local) + " " + time_hm(local), "01/04/2025 04:30");
  EXPECT_EQ(order_log_file_name(when), "March_2025_Orders.csv");
  unsetenv("TZ");
}

// Most cases give only the members under test, so the remaining columns show their fallbacks. Text
// cells are quoted even when empty and numbers are bare. A quantity written 2.0 is not an integer
// and falls back to 1. The apostrophe goes before a text starting with =, +, - or @ unless the
// whole text is a number: -2+3 gets one, -12 does not.
TEST(OrderLogTest, RowFieldsSourcesFallbacksAndQuoting) {
  struct Case {
    const char* order;
    const char* row;
  } cases[] = {
      {R"({"billNumber":42,"id":"ord-1","createdAt":"2025-03-14T12:00:00.000Z","table":{"number":"T4"},
           "totalAmount":300,"taxAmount":15,"finalAmount":315,"paymentMethod":"UPI","status":"COMPLETED",
           "items":[{"menuItem":{"name":"Tea"},"quantity":2},{"name":"Samosa","quantity":3}]})",
       R"csv(42,"ord-1","2025-03-14T12:00:00.000Z","T4",300,15,315,"UPI","COMPLETED","Tea (x2); Samosa (x3)")csv"},
      {"{}", R"csv(0,"","","N/A",0,0,0,"CASH","PENDING","")csv"},
      {"[1,2]", R"csv(0,"","","N/A",0,0,0,"CASH","PENDING","")csv"},
      // a text bill number (offline provisional) logs 0; the snake-case integer is used when present
      {R"({"billNumber":"OFF-3"})", R"csv(0,"","","N/A",0,0,0,"CASH","PENDING","")csv"},
      {R"({"billNumber":"OFF-3","bill_number":9})", R"csv(9,"","","N/A",0,0,0,"CASH","PENDING","")csv"},
      {R"({"tableName":"T9"})", R"csv(0,"","","N/A",0,0,0,"CASH","PENDING","")csv"},
      {R"({"table":{"number":4}})", R"csv(0,"","","4",0,0,0,"CASH","PENDING","")csv"},
      {R"({"table":{"number":4},"tableNumber":"T7"})", R"csv(0,"","","T7",0,0,0,"CASH","PENDING","")csv"},
      {R"({"created_at":"yesterday","total_amount":157.5,"tax_amount":0.1,"final_amount":-2,"payment_method":"CARD"})",
       R"csv(0,"","yesterday","N/A",157.5,0.1,-2,"CARD","PENDING","")csv"},
      {R"({"paymentMethod":"Pay \"later\", maybe","status":"A,B"})",
       R"csv(0,"","","N/A",0,0,0,"Pay ""later"", maybe","A,B","")csv"},
      {R"({"items":[{"menu_item":{"name":"Idli"}},{"menuItemName":"Vada","quantity":2.0},{"quantity":1},{"name":"Dosa \"XL\""}]})",
       R"csv(0,"","","N/A",0,0,0,"CASH","PENDING","Idli (x1); Vada (x1); Unknown (x1); Dosa ""XL"" (x1)")csv"},
      {R"({"items":"Tea"})", R"csv(0,"","","N/A",0,0,0,"CASH","PENDING","")csv"},
      {R"({"totalAmount":1e21,"taxAmount":1.5e-7})",
       R"csv(0,"","","N/A",1000000000000000000000,0.00000015,0,"CASH","PENDING","")csv"},
      // texts that a spreadsheet would run as formulas stay texts; plain numbers stay numbers
      {R"json({"id":"=1+1","tableNumber":"+91 SOS","paymentMethod":"@SUM(A1)","status":"-2+3",
           "items":[{"name":"=HYPERLINK(\"http://x\")","quantity":1}]})json",
       R"csv(0,"'=1+1","","'+91 SOS",0,0,0,"'@SUM(A1)","'-2+3","'=HYPERLINK(""http://x"") (x1)")csv"},
      {R"({"id":"-12","tableNumber":"-3.5"})", R"csv(0,"-12","","-3.5",0,0,0,"CASH","PENDING","")csv"},
  };
  for (const Case& c : cases) {
    // value() needs valid JSON in each case; [1,2] is valid but has no members, so it gives the
    // same row as {}. The row carries its own line end, which the table leaves out.
    EXPECT_EQ(order_log_row(parse_order_json(c.order).value()), std::string(c.row) + "\n") << c.order;
  }
}

TEST(OrderLogTest, FirstOrderOfTheMonthWritesTheHeaderLaterOnesAppend) {
  test::TempDir dir("zk_log");
  // Neither level exists yet, so the first save has to create the whole chain down to LocalOrders.
  const fs::path target = dir.path() / "nested" / "chosen";
  const fs::path file = target / "LocalOrders" / "March_2025_Orders.csv";

  CommandResult first = save_order_locally(R"({"billNumber":1,"status":"PENDING"})", target.string(), kMarch);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value(), file.string());
  // The same bill saved again adds a second row and leaves the first as it was, so the log keeps
  // both states of the order.
  CommandResult second = save_order_locally(R"({"billNumber":1,"status":"COMPLETED"})", target.string(), kMarch);
  ASSERT_TRUE(second.ok()) << second.error();

  EXPECT_EQ(read_file(file), kHeader + R"(1,"","","N/A",0,0,0,"CASH","PENDING","")"
                                       "\n"
                                       R"(1,"","","N/A",0,0,0,"CASH","COMPLETED","")"
                                       "\n");
  // The expected text above is built from kHeader itself; the fixed length, line end included,
  // catches a slip in that constant.
  EXPECT_EQ(kHeader.size(), 91u);

  // A new UTC month starts a new file with its own header.
  ASSERT_TRUE(save_order_locally("{}", target.string(), utc(2025, 4, 1, 0, 0)).ok());
  // rfind with position 0 can match only at the start, so this is a test for "begins with".
  EXPECT_EQ(read_file(target / "LocalOrders" / "April_2025_Orders.csv").rfind(kHeader, 0), 0u);
}

// The header depends on whether the save created the file, not on its size: a file of zero bytes
// that was already there receives the row alone.
TEST(OrderLogTest, AnExistingEmptyFileGetsNoHeader) {
  test::TempDir dir("zk_log");
  fs::create_directories(dir.path() / "LocalOrders");
  std::ofstream(dir.path() / "LocalOrders" / "March_2025_Orders.csv").close();
  ASSERT_TRUE(save_order_locally(R"({"billNumber":5})", dir.path().string(), kMarch).ok());
  EXPECT_EQ(read_file(dir.path() / "LocalOrders" / "March_2025_Orders.csv"),
            "5,\"\",\"\",\"N/A\",0,0,0,\"CASH\",\"PENDING\",\"\"\n");
}

TEST(OrderLogTest, WritersRacingToCreateTheMonthsFileWriteOneHeaderFirst) {
  // Each round, several writers start together on a month whose file does not exist yet.
  constexpr int kRounds = 40;
  constexpr int kWriters = 6;
  test::TempDir dir("zk_log");
  for (int round = 0; round < kRounds; ++round) {
    // A folder per round means that the folders and the file are missing again, so the race to
    // create them is run anew each time.
    const fs::path target = dir.path() / std::to_string(round);
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    // The slots exist before the threads start and each thread writes only its own, so no lock is
    // needed; growing the vector from the threads would be a data race.
    std::vector<CommandResult> outcomes(kWriters, CommandResult(nullptr));
    for (int w = 0; w < kWriters; ++w) {
      // w is copied because the loop changes it while threads run; the captured references stay
      // valid until the joins below.
      writers.emplace_back([&, w] {
        // Each writer counts itself before it waits, and the last to arrive releases the rest,
        // which brings the saves as close together as possible.
        ready.fetch_add(1);
        while (ready.load() < kWriters) std::this_thread::yield();
        outcomes[w] = save_order_locally("{\"billNumber\":" + std::to_string(w) + "}", target.string(), kMarch);
      });
    }
    // All threads are joined before the first ASSERT, since a failed one returns from the test and
    // destroying a joinable thread ends the process.
    for (auto& t : writers) t.join();
    for (const auto& o : outcomes) ASSERT_TRUE(o.ok()) << o.error();
    const std::string log = read_file(target / "LocalOrders" / "March_2025_Orders.csv");
    ASSERT_EQ(log.rfind(kHeader, 0), 0u) << "round " << round << ":\n" << log;
    // The search starts at 1 to pass over the header at 0; a second one anywhere would be found.
    ASSERT_EQ(log.find(kHeader, 1), std::string::npos) << "round " << round << ":\n" << log;
    // The rows may come in any order, so only the total is compared. Bill numbers 0 to 5 have one
    // digit, which makes each row 40 bytes: 91 + 6 * 40 = 331. Ten writers at most keep this sum
    // valid.
    EXPECT_EQ(log.size(),
              kHeader.size() + kWriters * std::string("0,\"\",\"\",\"N/A\",0,0,0,\"CASH\",\"PENDING\",\"\"\n").size());
    // The folder holds the month's file alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(target / "LocalOrders"), fs::directory_iterator()), 1);
  }
}

TEST(OrderLogTest, EmptyFolderMeansTheCurrentDirectory) {
  test::TempDir dir("zk_log");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const CommandResult outcome = save_order_locally("{}", "", kMarch);
  // The directory is restored before the checks, because a failed ASSERT would leave the test with
  // the process still inside the temporary folder.
  fs::current_path(previous);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  // The returned path stays relative to the directory current during the save, so the file is
  // looked up below through the full path.
  EXPECT_EQ(outcome.value(), "LocalOrders/March_2025_Orders.csv");
  EXPECT_TRUE(fs::exists(dir.path() / "LocalOrders" / "March_2025_Orders.csv"));
}

TEST(OrderLogTest, FailuresCarryTheirPrefixes) {
  test::TempDir dir("zk_log");
  // Not JSON: nothing is created.
  CommandResult outcome = save_order_locally("{\"billNumber\":", (dir.path() / "a").string(), kMarch);
  EXPECT_FALSE(outcome.ok());
  // Only the prefix is compared, as the rest is the parser's own wording; the later cases end in a
  // system error text and are compared whole.
  EXPECT_EQ(outcome.error().rfind("Failed to parse order JSON: ", 0), 0u) << outcome.error();
  EXPECT_FALSE(fs::exists(dir.path() / "a"));

  // The chosen folder is a file.
  std::ofstream(dir.path() / "plain").close();
  outcome = save_order_locally("{}", (dir.path() / "plain").string(), kMarch);
  EXPECT_EQ(outcome.error(), "Failed to create folder: Not a directory");

  // The month's file name is taken by a folder.
  fs::create_directories(dir.path() / "b" / "LocalOrders" / "March_2025_Orders.csv");
  outcome = save_order_locally("{}", (dir.path() / "b").string(), kMarch);
  EXPECT_EQ(outcome.error(), "Failed to open CSV file: Is a directory");

  // The disk is full (the month's file is a link to /dev/full, so it exists and gets no header).
  fs::create_directories(dir.path() / "c" / "LocalOrders");
  fs::create_symlink("/dev/full", dir.path() / "c" / "LocalOrders" / "March_2025_Orders.csv");
  outcome = save_order_locally("{}", (dir.path() / "c").string(), kMarch);
  // Opening /dev/full succeeds and only the write fails, so this case reaches the last step, past
  // the folder and open errors above.
  EXPECT_EQ(outcome.error(), "Failed to write order row: No space left on device");
}

}  // namespace
}  // namespace zk

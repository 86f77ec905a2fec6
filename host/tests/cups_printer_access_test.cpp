// Printing through a real, private CUPS scheduler to a socket printer on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cups/cups.h>

#include "host/platform/cups_printer_access.h"
#include "host/printing/customer_bill.h"
#include "host/printing/kitchen_ticket.h"
#include "host/printing/print_commands.h"
#include "host/tests/cups_test_scheduler.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing::PrivateCupsScheduler;
using testing::SocketPrinter;

// The longest wait for a job to pass through the scheduler, so that a lost job fails the test
// instead of hanging it.
constexpr auto kJobWait = std::chrono::seconds(20);

using test::read_file;

// Stands in for the clock, so the expected ticket can be built with the same time. The instant
// lies late in the UTC day, which makes a missing zone conversion show in the date as well as the
// hour.
std::chrono::system_clock::time_point fixed_instant() {
  return std::chrono::system_clock::from_time_t(1741376709);  // 2025-03-07 19:45:09 UTC
}

// Gives each test a private scheduler, a work folder and a fixed time zone. Tests add their queues
// first, then print through PrintCommands with settings that point into the work folder.
class CupsPrintingTest : public ::testing::Test {
 protected:
  // Each test gets its own scheduler (it starts in about 0.1 s), so queues and jobs never leak.
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, with a scheduler that
    // was never started.
    if (PrivateCupsScheduler::cupsd_path().empty()) {
      GTEST_SKIP() << "cupsd is not installed; the real-CUPS tests are skipped";
    }
    std::string error;
    ASSERT_TRUE(scheduler_.start(error)) << error;
    // Comes before the test's own CUPS calls, so that they reach the private scheduler and not the
    // machine's.
    scheduler_.use_from_this_process();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "zk_print_XXXXXX").string();
    work_ = mkdtemp(pattern.data());
    ::setenv("TZ", "IST-5:30", 1);
  }
  void TearDown() override {
    scheduler_.stop();
    // The path is still empty when SetUp skipped or failed before making the folder.
    if (!work_.empty()) fs::remove_all(work_);
    ::unsetenv("TZ");
  }

  // A fatal assertion in a helper ends only the helper: the failure is recorded, but the calling
  // test carries on.
  void add_queue(const std::string& name, const std::string& uri) {
    std::string error;
    ASSERT_TRUE(scheduler_.add_raw_queue(name, uri, error)) << error;
  }
  void run_tool(const std::vector<std::string>& argv) {
    std::string error;
    ASSERT_TRUE(scheduler_.run_tool(argv, error)) << error;
  }

  // private_folder keeps its default, false, so send_raw_job does not create the folder. The
  // missing folder case below depends on that.
  RawJobSettings settings(std::optional<fs::path> capture = std::nullopt) const {
    return {work_ / "zk_escpos_job.bin", std::move(capture)};
  }

  // The lambda holds its own copy of the settings, so a temporary may be passed in.
  PrintCommands commands(const RawJobSettings& s) {
    return PrintCommands(
        cups_, [s] { return s; }, fixed_instant);
  }

  PrivateCupsScheduler scheduler_;
  CupsPrinterAccess cups_;
  fs::path work_;
};

// Also passed to build_bill for the expected bytes, so both sides see the same restaurant and
// staff names.
PrintJobArgs job(const std::string& printer, const std::string& order_json) {
  PrintJobArgs args;
  args.printer_name = printer;
  args.order_json = order_json;
  args.restaurant_name = "Spice Route";
  args.staff_name = "Asha";
  return args;
}

// The two items use both accepted shapes, with the name under menuItem and directly on the item.
// The "ß" puts a multi-byte character into the byte comparison.
const char* kOrder = R"({"billNumber":1024,"tableName":"T4","items":[
  {"menuItem":{"name":"Paneer Tikka"},"quantity":2,"price":250},{"name":"Weißbier","quantity":1,"price":300}]})";

TEST_F(CupsPrintingTest, ListsTheSchedulersQueues) {
  const auto listing = cups_.list_printers();
  // A fresh scheduler answers with an empty list, not an error.
  ASSERT_TRUE(listing.ok()) << listing.error();
  EXPECT_TRUE(listing->empty());
  // Nothing needs to listen at this address, since the test sends no job.
  add_queue("Kitchen", "socket://127.0.0.1:9");
  add_queue("Bar$1", "socket://127.0.0.1:9");
  const CommandResult outcome = commands(settings()).list_local_printers();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  auto names = outcome.value().get<std::vector<std::string>>();
  // Sorted because the order of the scheduler's answer is not under test.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Bar$1", "Kitchen"}));
}

// Follows jobs the whole way: order JSON, ticket bytes, job file, scheduler, socket. The expected
// bytes come from calling the builders directly, so a mismatch points at the sending and not at
// the layout.
TEST_F(CupsPrintingTest, KitchenTicketAndBillReachThePrinterByteForByte) {
  SocketPrinter printer;
  add_queue("Kitchen$1", printer.device_uri());
  PrintCommands print = commands(settings());
  // In a POSIX TZ value the sign is reversed, so IST-5:30 is ahead of UTC: 19:45:09 on the 7th
  // becomes 01:15:09 on the 8th.
  const LocalDateTime local{2025, 3, 8, 1, 15, 9};  // the fixed instant at UTC+05:30
  const Json order = parse_order_json(kOrder).value();

  CommandResult outcome = print.print_kot_local(job("Kitchen$1", kOrder));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value(), "KOT sent to printer!");
  const std::string kot = build_kot(order, std::string("Asha"), local);
  auto received = printer.next_job(kJobWait);
  ASSERT_TRUE(received.has_value()) << "the socket printer received nothing";
  EXPECT_EQ(received->bytes, kot);
  EXPECT_EQ(read_file(work_ / "zk_escpos_job.bin"), kot);

  outcome = print.print_bill_local(job("Kitchen$1", kOrder));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value(), "Bill sent to printer!");
  received = printer.next_job(kJobWait);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, build_bill(order, job("Kitchen$1", kOrder), local));
  // The job file is overwritten by each job, not appended to.
  EXPECT_EQ(read_file(work_ / "zk_escpos_job.bin"), received->bytes);

  // A large ticket goes as one job, unchanged.
  std::string items = "[";
  for (int i = 0; i < 400; ++i)
    items += std::string(i ? "," : "") + R"({"name":"Masala Chai Special )" + std::to_string(i) + R"(","quantity":3})";
  const std::string big_order = R"({"tableName":"T1","items":)" + items + "]}";
  ASSERT_TRUE(print.print_kot_local(job("Kitchen$1", big_order)).ok());
  received = printer.next_job(kJobWait);
  ASSERT_TRUE(received.has_value());
  EXPECT_GT(received->bytes.size(), 19000u);
  EXPECT_EQ(received->bytes, build_kot(parse_order_json(big_order).value(), std::string("Asha"), local));

  // The scheduler saw raw jobs titled "ZaykoraJob".
  cups_job_t* jobs = nullptr;
  // Finished jobs must be asked for as well, because the default listing would miss them. The
  // three are the kitchen ticket, the bill and the large ticket.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Kitchen$1", 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(jobs[i].title, "ZaykoraJob");
    EXPECT_STREQ(jobs[i].format, CUPS_FORMAT_RAW);
  }
  cupsFreeJobs(count, jobs);
}

TEST_F(CupsPrintingTest, RefusalsAnswerPrintJobFailed) {
  add_queue("Rejecting", "socket://127.0.0.1:9");
  run_tool({"cupsreject", "Rejecting"});
  add_queue("Paused", "socket://127.0.0.1:9");
  // A disabled CUPS queue still accepts jobs and holds them, so without the printer check this job
  // would wait in the queue instead of failing.
  run_tool({"cupsdisable", "Paused"});
  PrintCommands print = commands(settings());
  // The empty name must be refused and not fall back to a default printer.
  struct Case {
    std::string printer, error;
  } cases[] = {
      {"Nowhere", "Print job failed: The printer or class does not exist."},
      {"", "Print job failed: The printer or class does not exist."},
      {"Kitchen One", "Print job failed: The printer or class does not exist."},
      {"Rejecting", "Print job failed: Destination \"Rejecting\" is not accepting jobs."},
      {"Paused", "Print job failed: Destination \"Paused\" is stopped."},
  };
  for (const Case& c : cases) {
    const CommandResult outcome = print.print_kot_local(job(c.printer, kOrder));
    EXPECT_FALSE(outcome.ok()) << c.printer;
    EXPECT_EQ(outcome.error(), c.error);
    // The job file is written before the printer is asked.
    EXPECT_TRUE(fs::exists(work_ / "zk_escpos_job.bin"));
    // Removed so that the next case proves its own job wrote the file.
    fs::remove(work_ / "zk_escpos_job.bin");
  }
  cups_job_t* jobs = nullptr;
  // No queue name means all queues. A count of 0 shows that no refused job was left behind; a
  // failed request would give -1.
  EXPECT_EQ(cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL), 0);
  cupsFreeJobs(0, jobs);
}

TEST_F(CupsPrintingTest, WithoutASchedulerListingAndPrintingFail) {
  // Points CUPS at a socket that does not exist, while the private scheduler itself keeps running.
  cupsSetServer((work_ / "no-scheduler.sock").c_str());
  const CommandResult listed = commands(settings()).list_local_printers();
  EXPECT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "Failed to list printers: scheduler is not running");
  const CommandResult printed = commands(settings()).print_kot_local(job("Kitchen", kOrder));
  EXPECT_EQ(printed.error(), "Print job failed: scheduler is not running");
  // Capturing needs no scheduler, but the printer check comes first and fails, so not even the
  // capture folder is made.
  const CommandResult captured = commands(settings(work_ / "capture")).print_kot_local(job("Kitchen", kOrder));
  EXPECT_EQ(captured.error(), "Print job failed: scheduler is not running");
  EXPECT_FALSE(fs::exists(work_ / "capture"));
}

TEST_F(CupsPrintingTest, CaptureWritesNumberedFilesAndStillChecksThePrinter) {
  SocketPrinter printer;
  add_queue("Counter", printer.device_uri());
  const fs::path capture = work_ / "capture" / "jobs";
  PrintCommands print = commands(settings(capture));

  ASSERT_TRUE(print.print_kot_local(job("Counter", kOrder)).ok());
  ASSERT_TRUE(print.print_bill_local(job("Counter", kOrder)).ok());
  // The job file holds the latest job, the bill, which must equal the second captured file.
  const std::string second = read_file(work_ / "zk_escpos_job.bin");
  EXPECT_EQ(read_file(capture / "000002.bin"), second);
  // The first eight bytes of a kitchen ticket: initialise (2), centre (3) and bold on (3).
  EXPECT_EQ(read_file(capture / "000001.bin").substr(0, 8), std::string("\x1B\x40\x1B\x61\x01\x1B\x45\x01", 8));
  EXPECT_NE(read_file(capture / "000001.bin"), second);

  // Numbering continues after the highest number present.
  std::ofstream(capture / "000041.bin").close();
  std::ofstream(capture / "notes.txt").close();
  ASSERT_TRUE(print.print_kot_local(job("Counter", kOrder)).ok());
  EXPECT_TRUE(fs::exists(capture / "000042.bin"));

  const CommandResult refused = print.print_kot_local(job("Nowhere", kOrder));
  EXPECT_EQ(refused.error(), "Print job failed: The printer or class does not exist.");
  EXPECT_FALSE(fs::exists(capture / "000043.bin"));
  // Nothing should arrive, so a short wait is enough.
  EXPECT_FALSE(printer.next_job(std::chrono::milliseconds(300)).has_value()) << "a captured job reached the printer";
}

// Covers failures that come before the printer is asked: a folder that is missing, a link in place
// of the job file, and an order that does not parse.
TEST_F(CupsPrintingTest, JobFileAndOrderFailures) {
  add_queue("Kitchen", "socket://127.0.0.1:9");
  struct Case {
    const char* name;
    RawJobSettings settings;
    const char* order;
    std::string error;
  } cases[] = {
      {"missing temp folder",
       {work_ / "gone" / "zk_escpos_job.bin", std::nullopt},
       kOrder,
       "Failed to write temp file: No such file or directory"},
      {"link planted at the job file",
       {work_ / "link.bin", std::nullopt},
       kOrder,
       "Failed to write temp file: Too many levels of symbolic links"},
      {"not JSON", settings(), "{\"items\":[", "Invalid order JSON: "},
  };
  // The link's target does not exist, so a write that followed the link would create victim.txt,
  // which is checked for after the loop.
  fs::create_symlink(work_ / "victim.txt", work_ / "link.bin");
  for (const Case& c : cases) {
    const CommandResult outcome = commands(c.settings).print_kot_local(job("Kitchen", c.order));
    EXPECT_FALSE(outcome.ok()) << c.name;
    // Only the opening is compared, since the JSON case ends in the parser's own words.
    EXPECT_EQ(outcome.error().substr(0, c.error.size()), c.error) << c.name;
  }
  EXPECT_FALSE(fs::exists(work_ / "victim.txt"));
  EXPECT_FALSE(fs::exists(work_ / "zk_escpos_job.bin"));  // invalid JSON sends nothing
  cups_job_t* jobs = nullptr;
  EXPECT_EQ(cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL), 0);
  cupsFreeJobs(0, jobs);
}

}  // namespace
}  // namespace zk

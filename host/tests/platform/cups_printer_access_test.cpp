// Printing through a real, private CUPS scheduler to a socket printer on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

// Upper bound for waits where a job is expected; the checks that nothing arrives wait only 300 or
// 500 ms, since they have to sit out their whole limit.
constexpr auto kJobWait = std::chrono::seconds(20);

using test::read_file;

// Every PrintCommands in these tests gets this clock, so expected tickets can be built with a
// known time. The instant falls on 7 March in UTC but 8 March at UTC+05:30, so using the wrong
// zone changes the date as well as the hour.
std::chrono::system_clock::time_point fixed_instant() {
  return std::chrono::system_clock::from_time_t(1741376709);  // 2025-03-07 19:45:09 UTC
}

class CupsPrintingTest : public ::testing::Test {
 protected:
  // Each test gets its own scheduler (it starts in about 0.1 s), so queues and jobs never leak.
  void SetUp() override {
    // Skipping returns from SetUp before work_ is set. The test body does not run, but TearDown
    // still does.
    if (PrivateCupsScheduler::cupsd_path().empty()) {
      GTEST_SKIP() << "cupsd is not installed; the real-CUPS tests are skipped";
    }
    std::string error;
    ASSERT_TRUE(scheduler_.start(error)) << error;
    // The tests also call libcups directly with CUPS_HTTP_DEFAULT, so this process has to be
    // talking to the private scheduler before any of them starts.
    scheduler_.use_from_this_process();
    std::string pattern = (fs::temp_directory_path() / "zk_print_XXXXXX").string();
    // mkdtemp replaces the X characters in place, hence the writable buffer rather than c_str().
    work_ = mkdtemp(pattern.data());
    ::setenv("TZ", "IST-5:30", 1);
  }
  void TearDown() override {
    scheduler_.stop();
    // work_ is still empty when SetUp skipped or the scheduler failed to start.
    if (!work_.empty()) fs::remove_all(work_);
    ::unsetenv("TZ");
  }

  // A failed ASSERT here returns only from this helper; the failure is recorded and the calling
  // test carries on. The same holds for run_tool.
  void add_queue(const std::string& name, const std::string& uri) {
    std::string error;
    ASSERT_TRUE(scheduler_.add_raw_queue(name, uri, error)) << error;
  }
  void run_tool(const std::vector<std::string>& argv) {
    std::string error;
    ASSERT_TRUE(scheduler_.run_tool(argv, error)) << error;
  }

  // Without a capture folder, jobs go to the printer; with one, they are written there as numbered
  // files. The job file is written in both cases.
  RawJobSettings settings(std::optional<fs::path> capture = std::nullopt) const {
    return {work_ / "zk_escpos_job.bin", std::move(capture)};
  }

  // The settings are copied into the lambda because callers pass temporaries, as in
  // commands(settings()), which are gone by the time a print command asks for them.
  PrintCommands commands(const RawJobSettings& s) {
    return PrintCommands(
        cups_, [s] { return s; }, fixed_instant);
  }

  PrivateCupsScheduler scheduler_;
  CupsPrinterAccess cups_;
  fs::path work_;
};

PrintJobArgs job(const std::string& printer, const std::string& order_json) {
  PrintJobArgs args;
  args.printer_name = printer;
  args.order_json = order_json;
  args.restaurant_name = "Spice Route";
  args.staff_name = "Asha";
  return args;
}

// The two items carry their name in different places, one inside menuItem and one directly on the
// item. The ß adds a character outside ASCII to the byte comparisons.
const char* kOrder = R"({"billNumber":1024,"tableName":"T4","items":[
  {"menuItem":{"name":"Paneer Tikka"},"quantity":2,"price":250},{"name":"Weißbier","quantity":1,"price":300}]})";

TEST_F(CupsPrintingTest, ListsTheSchedulersQueues) {
  const auto listing = cups_.list_printers();
  ASSERT_TRUE(listing.ok()) << listing.error();
  EXPECT_TRUE(listing->empty());
  // Nothing has to listen at this address, because the test only lists queues and sends no job.
  add_queue("Kitchen", "socket://127.0.0.1:9");
  add_queue("Bar$1", "socket://127.0.0.1:9");
  const CommandResult outcome = commands(settings()).list_local_printers();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  auto names = outcome.value().get<std::vector<std::string>>();
  // Sorted so that the check does not depend on the order in which the scheduler reports its
  // queues.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Bar$1", "Kitchen"}));
}

TEST_F(CupsPrintingTest, KitchenTicketAndBillReachThePrinterByteForByte) {
  SocketPrinter printer;
  add_queue("Kitchen$1", printer.device_uri());
  PrintCommands print = commands(settings());
  // 19:45:09 plus 5:30 is 01:15:09 the next day. SetUp's TZ value says the same with the opposite
  // sign, since POSIX counts offsets west of UTC as positive.
  const LocalDateTime local{2025, 3, 8, 1, 15, 9};  // the fixed instant at UTC+05:30
  const Json order = parse_order_json(kOrder).value();

  CommandResult outcome = print.print_kot_local(job("Kitchen$1", kOrder));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value(), "KOT sent to printer!");
  // The expected bytes come from the same builder the command should use, so this test covers the
  // path to the printer and the choice of inputs, not the ticket's layout.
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
  // 400 items with numbered names, so a lost or repeated stretch would show in the comparison. The
  // 19000-byte floor below amounts to at least 47 bytes per item and proves that the ticket really
  // is large.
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
  // The 0 asks for every user's jobs, and ALL includes finished ones; these three have already
  // printed and would be missing from a list of active jobs.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Kitchen$1", 0, CUPS_WHICHJOBS_ALL);
  // Must stop the test on a mismatch: the loop below indexes the array by count, and cupsGetJobs2
  // returns -1 on failure.
  ASSERT_EQ(count, 3);
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(jobs[i].title, "ZaykoraJob");
    EXPECT_STREQ(jobs[i].format, CUPS_FORMAT_RAW);
  }
  cupsFreeJobs(count, jobs);
}

TEST_F(CupsPrintingTest, RefusalsAnswerPrintJobFailed) {
  add_queue("Rejecting", "socket://127.0.0.1:9");
  // The two tools block a queue differently: cupsreject makes it refuse new jobs, while
  // cupsdisable stops printing but lets jobs queue up. A paused printer would therefore take the
  // ticket and print it later, unless the state is checked before submitting.
  run_tool({"cupsreject", "Rejecting"});
  add_queue("Paused", "socket://127.0.0.1:9");
  run_tool({"cupsdisable", "Paused"});
  PrintCommands print = commands(settings());
  // An empty name must fail like an unknown one rather than fall back to a default printer.
  // "Kitchen One" contains a space, which a CUPS queue name cannot have.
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
    // Removed so that the next case's existence check proves a fresh write, not a leftover.
    fs::remove(work_ / "zk_escpos_job.bin");
  }
  cups_job_t* jobs = nullptr;
  // No refused ticket may stay queued, or it would print once the queue is accepting or enabled
  // again.
  EXPECT_EQ(cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL), 0);
  cupsFreeJobs(0, jobs);
}

TEST_F(CupsPrintingTest, WithoutASchedulerListingAndPrintingFail) {
  // A server name that starts with a slash is a Unix socket path. Nothing has created this one, so
  // connecting fails at once even though the fixture's own scheduler is running.
  cupsSetServer((work_ / "no-scheduler.sock").c_str());
  const CommandResult listed = commands(settings()).list_local_printers();
  EXPECT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "Failed to list printers: scheduler is not running");
  const CommandResult printed = commands(settings()).print_kot_local(job("Kitchen", kOrder));
  EXPECT_EQ(printed.error(), "Print job failed: scheduler is not running");
  // Capturing replaces only the delivery: the scheduler is still asked about the printer first, so
  // this fails too and leaves no capture folder behind.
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
  // The job file holds the latest job, here the bill, which must match the second capture.
  const std::string second = read_file(work_ / "zk_escpos_job.bin");
  EXPECT_EQ(read_file(capture / "000002.bin"), second);
  EXPECT_EQ(read_file(capture / "000001.bin").substr(0, 8), std::string("\x1B\x40\x1B\x61\x01\x1B\x45\x01", 8));
  EXPECT_NE(read_file(capture / "000001.bin"), second);

  // Numbering continues after the highest number present.
  std::ofstream(capture / "000041.bin").close();
  // A file whose name is not a number must not disturb the numbering. The next capture is 41 + 1 =
  // 42, whereas counting the files present would give a much lower number.
  std::ofstream(capture / "notes.txt").close();
  ASSERT_TRUE(print.print_kot_local(job("Counter", kOrder)).ok());
  EXPECT_TRUE(fs::exists(capture / "000042.bin"));

  const CommandResult refused = print.print_kot_local(job("Nowhere", kOrder));
  EXPECT_EQ(refused.error(), "Print job failed: The printer or class does not exist.");
  EXPECT_FALSE(fs::exists(capture / "000043.bin"));
  // Covers all three captured jobs above: none of them may also go out to the socket printer.
  EXPECT_FALSE(printer.next_job(std::chrono::milliseconds(300)).has_value()) << "a captured job reached the printer";
}

TEST_F(CupsPrintingTest, JobFileAndOrderFailures) {
  add_queue("Kitchen", "socket://127.0.0.1:9");
  struct Case {
    const char* name;
    RawJobSettings settings;
    // The order text varies so that the last case can fail in parsing, while the first two fail on
    // the job file's path with a valid order.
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
  // The link's target does not exist, so opening the job file through the link would create
  // victim.txt. The write must instead refuse to follow it, which the system reports as too many
  // levels of symbolic links; the check after the loop confirms that no target appeared.
  fs::create_symlink(work_ / "victim.txt", work_ / "link.bin");
  for (const Case& c : cases) {
    const CommandResult outcome = commands(c.settings).print_kot_local(job("Kitchen", c.order));
    EXPECT_FALSE(outcome.ok()) << c.name;
    // Only the start is compared, because the parser's own detail follows "Invalid order JSON: ".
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

namespace zk {
namespace {

// A scheduler that stops answering (SIGSTOP) costs a job its time limit, then the fixed cause; the scheduler
// resumed, printing works again.
TEST_F(CupsPrintingTest, AFrozenSchedulerFailsEachCallWithinTheJobLimit) {
  SocketPrinter printer;
  add_queue("Kitchen", printer.device_uri());
  // A short limit of its own, so that the three calls made while the scheduler is frozen end
  // quickly.
  CupsPrinterAccess limited(std::chrono::milliseconds(3000));
  PrintCommands print(
      limited, [s = settings()] { return s; }, fixed_instant);
  // One job must print first, so that the failures below can only come from the freeze.
  ASSERT_TRUE(print.print_kot_local(job("Kitchen", kOrder)).ok());
  ASSERT_TRUE(printer.next_job(kJobWait).has_value());

  // A stopped process keeps its listening socket, so the kernel still completes connections but no
  // reply comes. That is why the expected cause differs from "scheduler is not running". The
  // destructor resumes the process when the block ends, before the retry and before TearDown stops
  // the scheduler.
  struct Frozen {
    pid_t pid;
    explicit Frozen(pid_t p) : pid(p) { ::kill(pid, SIGSTOP); }
    ~Frozen() { ::kill(pid, SIGCONT); }
  };
  {
    Frozen frozen(scheduler_.pid());
    EXPECT_EQ(print.print_kot_local(job("Kitchen", kOrder)).error(), "Print job failed: the printer did not answer");
    // Called without PrintCommands in between, yet the text is the same: the "Print job failed"
    // prefix is already in the error of submit_raw_job.
    EXPECT_EQ(limited.submit_raw_job("Kitchen", "ticket").error(), "Print job failed: the printer did not answer");
    EXPECT_EQ(print.list_local_printers().error(), "Failed to list printers: the printer did not answer");
  }
  const CommandResult again = print.print_kot_local(job("Kitchen", kOrder));
  EXPECT_TRUE(again.ok()) << again.error();
  auto received = printer.next_job(kJobWait);
  ASSERT_TRUE(received.has_value());
  // Of the jobs tried while frozen, the one that reached the scheduler's queue had no document: none printed.
  EXPECT_EQ(received->bytes.substr(0, 2), std::string("\x1B\x40", 2));
  // No ticket from the frozen period may come out late, after its caller was told that it failed.
  EXPECT_FALSE(printer.next_job(std::chrono::milliseconds(500)).has_value());
}

// A stand-in scheduler on loopback that speaks just enough IPP over HTTP/1.1 for one raw job and then
// misbehaves in one chosen way, at the moment a real scheduler or its connection can.
class MisbehavingScheduler {
 public:
  enum class Fault {
    kDropsAfterDocument,  // reads the whole document, then closes without answering
    kResetsMidDocument,   // resets the connection after part of the document
    kRefusesDocument,     // answers the document with an IPP error and a message
  };

  explicit MisbehavingScheduler(Fault fault) : fault_(fault) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is zero, so the kernel picks a free one at bind; getsockname then writes it
    // back into addr for server() to report.
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      return;
    }
    port_ = ntohs(addr.sin_port);
    // Started last, once the socket is listening and the port is known, so a client may connect as
    // soon as the constructor returns. After a failed setup there is no thread, hence the joinable
    // check in the destructor.
    thread_ = std::thread([this] { serve(); });
  }
  ~MisbehavingScheduler() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // One request: the head, then the body (sized or chunked), answering "100 Continue" when asked for it.
  // When the fault is a reset, reading stops after the first 64 KiB. False when the client went away.
  bool read_request(int fd, std::string& body) const {
    // SIZE_MAX means no limit: the other faults need the whole document read.
    const std::size_t stop_after = fault_ == Fault::kResetsMidDocument ? 64 * 1024 : SIZE_MAX;
    std::string head;
    char c;
    // Read one byte at a time so that no part of the body is consumed along with the head.
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (::recv(fd, &c, 1, 0) != 1) return false;
      head += c;
    }
    // HTTP header names are case-insensitive, so the searches run on a lowercased copy.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // A client that asked for this holds its body back until the answer comes.
    if (lower.find("expect: 100-continue") != std::string::npos) send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    // Appends up to n bytes to body, looping because recv may return fewer than asked. Reaching
    // stop_after ends the read early and still counts as success; a closed or failed connection
    // returns false and appends nothing from this call.
    auto read_exact = [&](std::size_t n) {
      std::string out(n, '\0');
      std::size_t got = 0;
      while (got < n) {
        ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
        if (body.size() + got >= stop_after) break;
      }
      body += out.substr(0, got);
      return true;
    };
    auto length_at = lower.find("content-length:");
    // 15 is the length of "content-length:"; stoul skips the space after it and stops at the line
    // end.
    if (length_at != std::string::npos) return read_exact(std::stoul(lower.substr(length_at + 15)));
    while (body.size() < stop_after) {  // chunked
      std::string size_line;
      while (size_line.find("\r\n") == std::string::npos) {
        if (::recv(fd, &c, 1, 0) != 1) return false;
        size_line += c;
      }
      // Chunk sizes are hexadecimal, and parsing stops at the carriage return: "1000" means 4096
      // bytes.
      const std::size_t size = std::stoul(size_line, nullptr, 16);
      // A zero size marks the last chunk; the two bytes are the blank line that ends the body.
      // Leaving them unread would put them at the front of the next request's head.
      if (size == 0) return read_exact(2);
      // The two extra bytes are the line end that closes each chunk. They are cut off again below,
      // so that the data of successive chunks joins without a gap.
      if (!read_exact(size + 2)) return false;
      body.resize(body.size() - 2);
    }
    return true;
  }

  // MSG_NOSIGNAL keeps a client that has already left from killing the test process with SIGPIPE.
  // The result is ignored because the next recv shows that the connection is gone.
  static void send_all(int fd, const std::string& bytes) {
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // An IPP answer: version 2.0, the status, the request's id, the charset and language, and for a success
  // the job's id.
  static std::string ipp_answer(const std::string& request, std::uint16_t status, const std::string& message) {
    // Encodes one attribute: the tag, a two-byte length and the name, then a two-byte length and
    // the value, high byte first. For "job-id" with its four-byte value the lengths are 00 06 and
    // 00 04.
    auto attribute = [](char tag, const std::string& name, const std::string& value) {
      std::string a(1, tag);
      a += static_cast<char>(name.size() >> 8);
      a += static_cast<char>(name.size() & 0xff);
      a += name;
      a += static_cast<char>(value.size() >> 8);
      a += static_cast<char>(value.size() & 0xff);
      return a + value;
    };
    std::string out{'\x02', '\x00', static_cast<char>(status >> 8), static_cast<char>(status & 0xff)};
    // Bytes 4 to 7 of an IPP request hold its id, which the answer has to repeat. A request too
    // short to have one gets zeros.
    out += request.size() >= 8 ? request.substr(4, 4) : std::string(4, '\0');
    out += '\x01';
    out += attribute('\x47', "attributes-charset", "utf-8");
    out += attribute('\x48', "attributes-natural-language", "en");
    if (!message.empty()) out += attribute('\x41', "status-message", message);
    if (status == 0) {
      out += '\x02';
      // The explicit length is needed because the value, the number 7 as a four-byte integer,
      // contains zero bytes that would otherwise end the string at once.
      out += attribute('\x21', "job-id", std::string("\x00\x00\x00\x07", 4));
    }
    out += '\x03';
    return out;
  }

  // The HTTP status is 200 even for a refusal, since IPP reports its errors inside the body.
  static void answer(int fd, const std::string& ipp) {
    send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(ipp.size()) +
                     "\r\n\r\n" + ipp);
  }

  // Connections one after another; on each, requests until the client closes. Create-Job and Cancel-Job
  // succeed; Send-Document meets the fault.
  void serve() {
    while (true) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // The destructor shuts the listener down, which makes the waiting accept4 fail and so ends
      // the thread.
      if (fd < 0) return;
      std::string request;
      while (read_request(fd, request)) {
        // The operation code is in bytes 2 and 3, high byte first, so 00 06 gives 0x0006.
        const int operation =
            request.size() >= 4 ? (static_cast<unsigned char>(request[2]) << 8) | static_cast<unsigned char>(request[3])
                                : 0;
        if (operation != 0x0006) {
          answer(fd, ipp_answer(request, 0, ""));
          // read_request appends, so a body left here would run into the next one and its
          // operation code would be read again.
          request.clear();
          continue;
        }
        break;  // Send-Document: its head and first bytes are read; the rest below
      }
      // Non-empty after the break above, which leaves the document in request. A client that
      // simply closes between requests leaves it empty, and no fault is played.
      if (!request.empty()) document_fault(fd, request);
      ::close(fd);
    }
  }

  // Read in full (or in part, for a reset) before the fault strikes.
  void document_fault(int fd, const std::string& document) const {
    if (fault_ == Fault::kResetsMidDocument) {
      // Lingering with a zero timeout makes close send a reset instead of an orderly end. The drop
      // fault needs no branch here: the caller's plain close, with no answer sent, is the fault.
      linger hard{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else if (fault_ == Fault::kRefusesDocument) {
      // The client must report this message text, which the matching case below expects after
      // "Print job failed: ".
      answer(fd, ipp_answer(document, 0x0500, "Printer on fire"));
      std::string next;
      while (read_request(fd, next)) {  // the cancel, on the same connection or not
        answer(fd, ipp_answer(next, 0, ""));
        next.clear();
      }
    }
  }

  Fault fault_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Each failure says what the failing call met (never a status left over from an earlier call), and a job
// whose bytes all went out but whose answer never came says that it may have printed.
TEST(CupsJobFailures, EachFailureNamesItsOwnCauseAndALostAnswerMayHavePrinted) {
  ::signal(SIGPIPE, SIG_IGN);
  // The 16 MiB ticket is far larger than the 64 KiB read before the reset, so the client is still
  // sending when it strikes. Its write may then meet either the reset or an already broken
  // connection, hence two accepted answers; the second reaches the caller only because SIGPIPE is
  // ignored. The 2000-byte tickets go out whole.
  struct Case {
    MisbehavingScheduler::Fault fault;
    std::size_t ticket_size;
    std::vector<std::string> answers;  // any one of these
  } cases[] = {
      {MisbehavingScheduler::Fault::kDropsAfterDocument,
       2000,
       {"The printer may have printed this ticket. Check before printing again."}},
      {MisbehavingScheduler::Fault::kResetsMidDocument,
       16 * 1024 * 1024,
       {"Print job failed: Connection reset by peer", "Print job failed: Broken pipe"}},
      {MisbehavingScheduler::Fault::kRefusesDocument, 2000, {"Print job failed: Printer on fire"}},
  };
  for (const Case& c : cases) {
    MisbehavingScheduler scheduler(c.fault);
    cupsSetServer(scheduler.server().c_str());
    // Ten seconds leaves room for each fault to show itself, so the error comes from the fault and
    // not from the time limit.
    CupsPrinterAccess cups(std::chrono::milliseconds(10000));
    const auto outcome = cups.submit_raw_job("Kitchen", std::string(c.ticket_size, 'k'));
    ASSERT_FALSE(outcome.ok()) << static_cast<int>(c.fault);
    EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), outcome.error()), c.answers.end())
        << static_cast<int>(c.fault) << ": " << outcome.error();
    // Points libcups back at its default server before this iteration's scheduler, and the port it
    // listens on, go away.
    cupsSetServer(nullptr);
  }
}

}  // namespace
}  // namespace zk

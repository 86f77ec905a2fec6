// The printing and log commands end to end through `zaykora invoke`, with a private CUPS scheduler:
// captured jobs, jobs on a socket printer and the order log must carry exactly the expected bytes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/printing/customer_bill.h"
#include "host/printing/day_end_report.h"
#include "host/printing/kitchen_ticket.h"
#include "host/tests/cups_test_scheduler.h"
#include "host/tests/print_requests.h"
#include "host/tests/program_run.h"
#include "host/tests/test_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing::PrivateCupsScheduler;
using testing::SocketPrinter;

using test::read_file;

// Starts the built program as a child process for each command and compares what it prints, logs
// or sends with bytes built here by the same ticket builders. The fixture owns a private
// scheduler, a socket printer behind the one queue, and a work folder that takes the child's
// temporary files. SetUp must start the scheduler before it adds the queue, and invoke() points
// the child at that scheduler. With capture on, jobs land in numbered files in the work folder;
// otherwise they are read from the socket printer.
class InvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PrivateCupsScheduler::cupsd_path().empty()) GTEST_SKIP() << "cupsd is not installed; skipped";
    std::string error;
    ASSERT_TRUE(scheduler_.start(error)) << error;
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "zk_invoke_XXXXXX").string();
    work_ = mkdtemp(pattern.data());
    // The $ in the queue name checks that the name passes unchanged through JSON, the child and
    // CUPS.
    ASSERT_TRUE(scheduler_.add_raw_queue("Kitchen$1", printer_.device_uri(), error)) << error;
    ::setenv("TZ", "IST-5:30", 1);  // for the expected tickets; the child gets the same zone
  }
  void TearDown() override {
    scheduler_.stop();
    // TearDown also runs when SetUp skipped or failed early, and then there is no folder to
    // remove.
    if (!work_.empty()) fs::remove_all(work_);
    ::unsetenv("TZ");
  }

  // Runs `zaykora invoke COMMAND JSON` with only the variables it needs.
  test::ProgramRun invoke(const std::string& command, const std::string& json, bool capture) {
    const std::string program = std::string(ZK_BINARY_DIR) + "/zaykora";
    // The child gets this list as its environment, with the zone repeated so that its ticket times
    // agree with those computed in this process.
    std::vector<std::string> env = {"CUPS_SERVER=" + scheduler_.socket_path(),
                                    "TMPDIR=" + work_.string(),
                                    "XDG_RUNTIME_DIR=" + work_.string(),
                                    "TZ=IST-5:30",
                                    "HOME=" + work_.string(),
                                    "PATH=/usr/bin:/bin"};
    if (capture) env.push_back("ZAYKORA_PRINT_CAPTURE_DIR=" + (work_ / "capture").string());
    return test::run_program({program, "invoke", command, json}, std::move(env), work_);
  }

  // The ticket bytes for either local minute around the call (the child reads its own clock).
  template <typename Build>
  static bool matches_either_minute(const std::string& bytes, std::chrono::system_clock::time_point before,
                                    std::chrono::system_clock::time_point after, Build build) {
    // Tickets show the time to the minute. If the child starts at 10:59:59 and prints at 11:00,
    // the bytes match the second build; a run that spans more than one change of minute could
    // match neither.
    return bytes == build(local_date_time(before)) || bytes == build(local_date_time(after));
  }

  PrivateCupsScheduler scheduler_;
  SocketPrinter printer_;
  fs::path work_;
};

const std::string& kOrder = test::kPrintOrder;
using test::print_request;

TEST_F(InvokeTest, CapturedAndPrintedJobsCarryTheTicketBytes) {
  const Json order = parse_order_json(kOrder).value();
  // These values have to agree with those print_request sends, since the expected bill is built
  // from them and compared byte for byte.
  PrintJobArgs bill_args;
  bill_args.restaurant_name = "Spice Route";
  bill_args.restaurant_phone = "020-5551234";
  bill_args.gst_percent = 12.0;
  bill_args.staff_name = "Asha";
  // The builders are wrapped as functions of the time alone so that matches_either_minute can
  // build the ticket for both minutes.
  auto kot = [&](const LocalDateTime& t) { return build_kot(order, std::string("Asha"), t); };
  auto bill = [&](const LocalDateTime& t) { return build_bill(order, bill_args, t); };

  // The captured round comes first, so the check after the loop would also notice a captured job
  // that had reached the printer.
  for (const bool capture : {true, false}) {
    auto before = std::chrono::system_clock::now();
    test::ProgramRun run = invoke("print_kot_local", print_request("Kitchen$1", false), capture);
    auto after = std::chrono::system_clock::now();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "\"KOT sent to printer!\"\n");
    // The ticket is the first job captured in this folder and the bill the second, so the order of
    // the two calls fixes the file names. If no job arrives in 20 seconds, the empty job's bytes
    // fail the comparison below.
    const std::string kot_bytes =
        capture ? read_file(work_ / "capture" / "000001.bin")
                : printer_.next_job(std::chrono::seconds(20)).value_or(testing::ReceivedJob{}).bytes;
    EXPECT_TRUE(matches_either_minute(kot_bytes, before, after, kot)) << "capture=" << capture;
    // Only the pending coffee goes to the kitchen.
    EXPECT_NE(kot_bytes.find("FILTER COFFEE" + std::string(33, ' ') + "x2\n"), std::string::npos);
    EXPECT_EQ(kot_bytes.find("MASALA DOSA"), std::string::npos);

    before = std::chrono::system_clock::now();
    run = invoke("print_bill_local", print_request("Kitchen$1", true), capture);
    after = std::chrono::system_clock::now();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "\"Bill sent to printer!\"\n");
    const std::string bill_bytes =
        capture ? read_file(work_ / "capture" / "000002.bin")
                : printer_.next_job(std::chrono::seconds(20)).value_or(testing::ReceivedJob{}).bytes;
    EXPECT_TRUE(matches_either_minute(bill_bytes, before, after, bill)) << "capture=" << capture;
    // The 12 percent is split into two halves of 6. A tax of 27.60 at 6 percent means a base of
    // 460, and 460 + 2 * 27.60 = 515.20, the net amount on the next line.
    EXPECT_NE(bill_bytes.find("CGST (6.0%)" + std::string(29, ' ') + "Rs.27.60\n"), std::string::npos);
    EXPECT_NE(bill_bytes.find("NET  Rs.515.20\n"), std::string::npos);
    // In both modes the bytes of the latest job are also found in this file in the child's
    // temporary folder.
    EXPECT_EQ(read_file(work_ / "zk_escpos_job.bin"), bill_bytes);
  }
  EXPECT_FALSE(printer_.next_job(std::chrono::milliseconds(200)).has_value());  // captured jobs stayed away
}

// The figures agree with each other: 12500.50 - 250 = 12250.50, plus 612.52 tax and -0.02 rounding
// gives 12863, which is also 9363 + 3500 by payment method.
const std::string kDayEndReport =
    R"({"date":"2026-12-16","firstBillNumber":12,"lastBillNumber":40,"completedOrders":27,"openOrders":3,)"
    R"("grossAmount":12500.5,"discountAmount":250,"taxableAmount":12250.5,"cgstAmount":306.26,"sgstAmount":306.26,)"
    R"("taxAmount":612.52,"roundOffAmount":-0.02,"netAmount":12863,)"
    R"("byPaymentMethod":[{"method":"CASH","count":19,"amount":9363},{"method":"UPI","count":8,"amount":3500}],)"
    R"("byCategory":[{"category":"Starters","quantity":14,"amount":2100}],"generatedAt":"2026-12-16T17:35:00Z"})";

TEST_F(InvokeTest, DayEndReportReachesThePrinter) {
  DayEndReportArgs report_args;
  report_args.restaurant_name = "Spice Route";
  report_args.gst_number = "27ABCDE1234F1Z5";
  const Json report = parse_order_json(kDayEndReport).value();
  auto expected = [&](const LocalDateTime& t) { return build_day_end_report(report, report_args, t); };
  // The report travels as a text inside the request, so dump() escapes its quotes and the program
  // has to parse JSON twice.
  const nlohmann::json request = {{"args",
                                   {{"printer_name", "Kitchen$1"},
                                    {"report_json", kDayEndReport},
                                    {"restaurant_name", "Spice Route"},
                                    {"gst_number", "27ABCDE1234F1Z5"}}}};

  const auto before = std::chrono::system_clock::now();
  test::ProgramRun run = invoke("print_day_end_report", request.dump(), false);
  const auto after = std::chrono::system_clock::now();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "null\n");
  const std::string bytes = printer_.next_job(std::chrono::seconds(20)).value_or(testing::ReceivedJob{}).bytes;
  EXPECT_TRUE(matches_either_minute(bytes, before, after, expected));
  EXPECT_NE(bytes.find("NET  Rs.12863.00\n"), std::string::npos);

  // A report that cannot be read prints nothing.
  for (const char* bad : {"{\"date\":", "[1,2]"}) {
    // Only the report differs from the good request. The first text is cut off, the second is
    // valid JSON but not an object, and both get the same prefix.
    nlohmann::json bad_request = request;
    bad_request["args"]["report_json"] = bad;
    run = invoke("print_day_end_report", bad_request.dump(), false);
    EXPECT_EQ(run.status, 1) << bad;
    EXPECT_TRUE(run.err.starts_with("Invalid report JSON: ")) << run.err;
  }
  run = invoke("print_day_end_report", R"({"args":{"printer_name":"Kitchen$1"}})", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "invalid args `args` for command `print_day_end_report`: missing field `report_json`\n");
  // The good report was already taken from the printer above, so a job arriving now could only
  // come from one of the refused requests.
  EXPECT_FALSE(printer_.next_job(std::chrono::milliseconds(200)).has_value());
}

TEST_F(InvokeTest, ListingRefusalAndOrderLog) {
  test::ProgramRun run = invoke("list_local_printers", "{}", false);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[\"Kitchen$1\"]\n");

  // The printer is looked up in both modes, so capturing does not hide a wrong queue name, and the
  // refusal leaves no captured file behind.
  for (const bool capture : {true, false}) {
    run = invoke("print_kot_local", print_request("Kitchen 2", false), capture);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Print job failed: The printer or class does not exist.\n");
  }
  EXPECT_FALSE(fs::exists(work_ / "capture" / "000001.bin"));

  const nlohmann::json log_args = {{"orderJson", kOrder}, {"targetDir", (work_ / "log").string()}};
  run = invoke("save_order_locally", log_args.dump(), false);
  ASSERT_EQ(run.status, 0) << run.err;
  // The command answers with the path as a JSON string, so the quotes and the line end have to be
  // parsed away before the file can be opened.
  const std::string path = nlohmann::json::parse(run.out).get<std::string>();
  EXPECT_EQ(fs::path(path).parent_path(), work_ / "log" / "LocalOrders");
  // The row lists three coffees where the kitchen ticket for the same order prints x2, because the
  // log does not leave out what is no longer pending.
  EXPECT_EQ(read_file(path),
            "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final Amount,Payment Method,Status,Items\n"
            "0,\"0f6a1c2e-77aa\",\"\",\"T4\",0,0,0,\"CASH\",\"PENDING\",\"Masala Dosa (x2); Filter Coffee (x3)\"\n");
}

}  // namespace
}  // namespace zk

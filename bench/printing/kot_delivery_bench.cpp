// End-to-end kitchen ticket latency: from starting `zaykora invoke print_kot_local` to the last
// byte arriving at a network thermal printer (a loopback socket listener) through a private CUPS
// scheduler. For attribution it also times the program's bare start (`zaykora --version`) and the
// same job sent in-process, without starting a program. Prints median, fastest and slowest.
//
//   bench_kot_delivery [path/to/zaykora] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/printing/quiet_run.h"
#include "host/platform/cups_printer_access.h"
#include "host/printing/print_commands.h"
#include "host/tests/cups_test_scheduler.h"

using zk::bench::elapsed_ms;
using zk::bench::run_quietly;

namespace {

void report(const char* what, std::vector<double> millis) {
  std::sort(millis.begin(), millis.end());
  const std::size_t n = millis.size();
  const double median = n % 2 ? millis[n / 2] : (millis[n / 2 - 1] + millis[n / 2]) / 2;
  std::printf("%-46s over %zu runs: median %6.1f ms, fastest %6.1f ms, slowest %6.1f ms\n", what, n, median,
              millis.front(), millis.back());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string zaykora = argc > 1 ? argv[1] : ZK_ZAYKORA_PATH;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  ::unsetenv("ZAYKORA_PRINT_CAPTURE_DIR");  // jobs must really go through CUPS

  zk::testing::PrivateCupsScheduler scheduler;
  std::string error;
  if (!scheduler.start(error)) {
    std::fprintf(stderr, "cannot start a private cupsd: %s\n", error.c_str());
    return 1;
  }
  scheduler.use_from_this_process();  // CUPS_SERVER is inherited by zaykora
  zk::testing::SocketPrinter printer;
  if (!scheduler.add_raw_queue("Kitchen", printer.device_uri(), error)) {
    std::fprintf(stderr, "cannot add the queue: %s\n", error.c_str());
    return 1;
  }

  const std::string order =
      R"({"billNumber":1024,"tableName":"T4","items":[{"menuItem":{"name":"Paneer Tikka"},"quantity":2},)"
      R"({"menuItem":{"name":"Masala Dosa"},"quantity":3,"kotPrintedQuantity":1},{"name":"Filter Coffee","quantity":4}]})";
  const std::string request =
      nlohmann::json{{"args", {{"printer_name", "Kitchen"}, {"order_json", order}, {"staff_name", "Asha"}}}}.dump();

  // Process start alone.
  std::vector<double> start_only;
  for (int i = 0; i < runs + 1; ++i) {
    const auto started = std::chrono::steady_clock::now();
    if (run_quietly({zaykora, "--version"}) != 0) {
      std::fprintf(stderr, "cannot run %s\n", zaykora.c_str());
      return 1;
    }
    if (i > 0) start_only.push_back(elapsed_ms(started, std::chrono::steady_clock::now()));
  }

  // The same job without a new process: command, job file, CUPS, backend, socket.
  zk::CupsPrinterAccess cups;
  zk::PrintCommands commands(cups, zk::raw_job_settings_from_environment,
                             [] { return std::chrono::system_clock::now(); });
  zk::PrintJobArgs args;
  args.printer_name = "Kitchen";
  args.order_json = order;
  args.staff_name = "Asha";
  std::vector<double> in_process;
  for (int i = 0; i < runs + 1; ++i) {
    const auto started = std::chrono::steady_clock::now();
    const zk::CommandResult outcome = commands.print_kot_local(args);
    if (!outcome) {
      std::fprintf(stderr, "in-process print failed: %s\n", outcome.error().c_str());
      return 1;
    }
    const auto job = printer.next_job(std::chrono::seconds(30));
    if (!job) return 1;
    if (i > 0) in_process.push_back(elapsed_ms(started, job->last_byte));
  }

  // End to end: `zaykora invoke print_kot_local` until the printer has the last byte.
  std::vector<double> end_to_end;
  for (int i = 0; i < runs + 1; ++i) {  // the first run warms the page cache and is not counted
    const auto started = std::chrono::steady_clock::now();
    if (run_quietly({zaykora, "invoke", "print_kot_local", request}) != 0) {
      std::fprintf(stderr, "zaykora invoke failed (run %d)\n", i);
      return 1;
    }
    const auto job = printer.next_job(std::chrono::seconds(30));
    if (!job) {
      std::fprintf(stderr, "the printer received nothing (run %d)\n", i);
      return 1;
    }
    if (i > 0) end_to_end.push_back(elapsed_ms(started, job->last_byte));
  }

  report("zaykora --version (process start)", start_only);
  report("print_kot_local in-process to last byte", in_process);
  report("zaykora invoke print_kot_local to last byte", end_to_end);
  return 0;
}

// End-to-end kitchen ticket latency: from starting `zaykora invoke print_kot_local` to the last
// byte arriving at a network thermal printer (a loopback socket listener) through a private CUPS
// scheduler. For attribution it also times the program's bare start (`zaykora --version`) and the
// same job sent in-process, without starting a program. Prints median, fastest and slowest.
//
//   bench_kot_delivery [path/to/zaykora] [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/platform/cups_printer_access.h"
#include "host/printing/print_commands.h"
#include "host/tests/cups_test_scheduler.h"

extern char** environ;

namespace {

double elapsed_ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs a program with its standard output discarded; answers its exit status (-1 if not started).
int run_quietly(const std::string& program, const char** child_argv) {
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, const_cast<char**>(child_argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    const char* version_argv[] = {zaykora.c_str(), "--version", nullptr};
    const auto started = std::chrono::steady_clock::now();
    if (run_quietly(zaykora, version_argv) != 0) return 1;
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
    const char* invoke_argv[] = {zaykora.c_str(), "invoke", "print_kot_local", request.c_str(), nullptr};
    const auto started = std::chrono::steady_clock::now();
    if (run_quietly(zaykora, invoke_argv) != 0) {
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

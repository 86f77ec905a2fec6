// The kitchen ticket from the Windows build under Wine against the Linux build, in one run each: from starting
// `zaykora invoke print_kot_local` to the last byte at a socket printer, through the same private CUPS scheduler
// (Wine's spooler hands the raw job to CUPS). A first, uncounted Wine run starts the Wine server.
//
//   bench_kot_delivery_wine [path/to/zaykora] [path/to/zaykora.exe]
// Wine's prefix: WINEPREFIX, or build-windows/wine-prefix.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/printing/quiet_run.h"
#include "host/tests/cups_test_scheduler.h"

using zk::bench::elapsed_ms;
using zk::bench::run_quietly;

int main(int argc, char** argv) {
  const std::string linux_program = argc > 1 ? argv[1] : ZK_ZAYKORA_PATH;
  const std::string windows_program = argc > 2 ? argv[2] : ZK_SOURCE_DIR "/build-windows/zaykora.exe";
  ::unsetenv("ZAYKORA_PRINT_CAPTURE_DIR");
  if (!std::getenv("WINEPREFIX")) ::setenv("WINEPREFIX", ZK_SOURCE_DIR "/build-windows/wine-prefix", 1);
  ::setenv("WINEDEBUG", "-all", 1);
  ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
  ::unsetenv("DISPLAY");

  zk::testing::PrivateCupsScheduler scheduler;
  std::string error;
  if (!scheduler.start(error)) {
    std::fprintf(stderr, "cannot start a private cupsd: %s\n", error.c_str());
    return 1;
  }
  scheduler.use_from_this_process();  // CUPS_SERVER is inherited by both programs (and Wine's spooler)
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

  const auto time_job = [&](const std::vector<std::string>& command, const char* what) -> double {
    const auto started = std::chrono::steady_clock::now();
    if (run_quietly(command) != 0) {
      std::fprintf(stderr, "%s: the command failed\n", what);
      return -1;
    }
    const auto job = printer.next_job(std::chrono::seconds(60));
    if (!job) {
      std::fprintf(stderr, "%s: the printer received nothing\n", what);
      return -1;
    }
    return elapsed_ms(started, job->last_byte);
  };
  const std::vector<std::string> on_wine = {"wine", windows_program, "invoke", "print_kot_local", request};
  const double wine_cold = time_job(on_wine, "windows (wine server starting)");
  const double wine = time_job(on_wine, "windows");
  const double native = time_job({linux_program, "invoke", "print_kot_local", request}, "linux");
  if (wine_cold < 0 || wine < 0 || native < 0) return 1;
  std::printf("%-58s %8.1f ms\n", "linux   zaykora invoke print_kot_local to last byte", native);
  std::printf("%-58s %8.1f ms\n", "windows zaykora.exe invoke print_kot_local (Wine) to last byte", wine);
  std::printf("%-58s %8.1f ms\n", "windows the same, Wine server not yet running", wine_cold);
  return 0;
}

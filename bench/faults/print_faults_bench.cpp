// Kitchen tickets through a private CUPS scheduler while the scheduler is stopped or frozen.
//
//   bench_print_faults stop|freeze [seconds] [jobs]
//
// A waiter asks for a ticket every half second through the command dispatcher (printing on its own lane of
// a two-worker pool, as in the window) while the window asks for the version every 100 ms. After 3 s the
// scheduler is stopped (SIGTERM, then started again with the same queue) or frozen (SIGSTOP, then SIGCONT)
// for `seconds` (default 20). Prints one JSON line: answers per text, the slowest print answer and the slowest
// version answer (the window's other commands), tickets printed, acknowledged-but-lost (answered "sent"
// but never printed), duplicates (printed more often than acknowledged or flagged as maybe printed) and the
// time from the end of the fault to the first ticket acknowledged again.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/dispatcher.h"
#include "host/platform/cups_printer_access.h"
#include "host/printing/print_commands.h"
#include "host/task_pool.h"
#include "host/tests/cups_test_scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fault = argc > 1 ? argv[1] : "freeze";
  const int fault_seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  const int jobs = argc > 3 ? std::atoi(argv[3]) : 2 * (fault_seconds + 13);
  ::unsetenv("ZAYKORA_PRINT_CAPTURE_DIR");
  ::signal(SIGPIPE, SIG_IGN);

  zk::testing::PrivateCupsScheduler scheduler;
  zk::testing::SocketPrinter printer;
  std::string error;
  if (!scheduler.start(error) || !scheduler.add_raw_queue("Kitchen", printer.device_uri(), error)) {
    std::fprintf(stderr, "cannot start a private cupsd: %s\n", error.c_str());
    return 1;
  }
  scheduler.use_from_this_process();  // CUPS_SERVER, which the pool's threads read

  zk::CupsPrinterAccess cups;
  zk::PrintCommands printing(cups, zk::raw_job_settings_from_environment,
                             [] { return std::chrono::system_clock::now(); });
  zk::CommandHandlers handlers;
  handlers.print_kot_local = [&](const zk::PrintJobArgs& a) { return printing.print_kot_local(a); };

  std::mutex m;
  std::condition_variable changed;
  std::map<std::string, int> answers;
  int acknowledged = 0, maybe = 0, outstanding = 0;
  double slowest_print = 0, slowest_version = 0;
  Clock::time_point fault_end{}, first_ok_after{};
  bool fault_over = false;

  zk::TaskPool pool(2);
  zk::Dispatcher dispatcher(
      handlers, [&](std::function<void()> task) { pool.submit(std::move(task)); }, nullptr);
  auto ask_print = [&](int n) {
    const std::string order =
        R"({"billNumber":)" + std::to_string(n) + R"(,"tableName":"T4","items":[{"name":"Masala Dosa","quantity":2}]})";
    auto payload = zk::InvocationPayload::from_json(
        nlohmann::json{{"args", {{"printer_name", "Kitchen"}, {"order_json", order}, {"staff_name", "Asha"}}}});
    const auto asked = Clock::now();
    {
      std::lock_guard g(m);
      ++outstanding;
    }
    // The dispatcher runs on this thread, as on the window's.
    dispatcher.dispatch("print_kot_local", std::move(payload), [&, asked](const zk::InvocationReply& r) {
      std::lock_guard g(m);
      const auto now = Clock::now();
      slowest_print = std::max(slowest_print, seconds_between(asked, now));
      std::string text = r.ok ? "sent" : r.body;
      ++answers[text];
      if (r.ok) ++acknowledged;
      if (text == zk::kPrintOutcomeUnknown) ++maybe;
      if (r.ok && fault_over && first_ok_after == Clock::time_point{}) first_ok_after = now;
      --outstanding;
      changed.notify_all();
    });
  };

  const auto begin = Clock::now();
  const auto fault_at = begin + std::chrono::seconds(3);
  const auto clear_at = fault_at + std::chrono::seconds(fault_seconds);
  bool injected = false;
  int asked = 0;
  auto next_print = begin;
  while (asked < jobs) {
    const auto now = Clock::now();
    if (!injected && now >= fault_at) {
      injected = true;
      if (fault == "stop") {
        scheduler.halt();
      } else {
        ::kill(scheduler.pid(), SIGSTOP);
      }
    }
    if (injected && !fault_over && now >= clear_at) {
      if (fault == "stop") {
        if (!scheduler.restart(error)) std::fprintf(stderr, "cupsd did not come back: %s\n", error.c_str());
      } else {
        ::kill(scheduler.pid(), SIGCONT);
      }
      std::lock_guard g(m);
      fault_over = true;
      fault_end = Clock::now();
    }
    if (now >= next_print) {
      ask_print(++asked);
      next_print += std::chrono::milliseconds(500);
    }
    // The window's other commands: the version, answered on this thread at once.
    const auto version_asked = Clock::now();
    dispatcher.dispatch("get_app_version", zk::InvocationPayload::from_json(nlohmann::json::object()),
                        [&](const zk::InvocationReply&) {
                          slowest_version = std::max(slowest_version, seconds_between(version_asked, Clock::now()));
                        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  {
    std::unique_lock lk(m);
    changed.wait_for(lk, std::chrono::seconds(60), [&] { return outstanding == 0; });
  }
  int printed = 0;
  while (printer.next_job(std::chrono::seconds(3))) ++printed;

  nlohmann::json out;
  out["fault"] = fault;
  out["fault_seconds"] = fault_seconds;
  out["asked"] = asked;
  out["answers"] = answers;
  out["slowest_print_answer_s"] = std::round(slowest_print * 10) / 10;
  out["slowest_version_answer_ms"] = std::round(slowest_version * 10000) / 10;
  out["printed"] = printed;
  out["acknowledged_but_lost"] = std::max(0, acknowledged - printed);
  out["duplicates"] = std::max(0, printed - acknowledged - maybe);
  out["seconds_to_recover"] = first_ok_after == Clock::time_point{}
                                  ? nlohmann::json(nullptr)
                                  : nlohmann::json(std::round(seconds_between(fault_end, first_ok_after) * 100) / 100);
  std::printf("%s\n", out.dump().c_str());
  return 0;
}

/*
 * Builds the command handlers and the application context on a helper thread, then turns the
 * outcome, passed back through captured locals, into a value or an error message.
 */
#include "host/platform/context_startup.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "build_config.h"
#include "host/platform/command_wiring.h"
#include "host/platform/context_thread.h"
#include "host/web_view_tuning.h"

namespace zk {

std::optional<AppContext> start_app_context(const EmbeddedTable& interface_files, const EmbeddedTable& icons) {
  std::optional<AppContext> context;
  std::string failure;
  // The call joins the thread before returning true, so the locals captured by reference outlive
  // the work and need no lock.
  const bool ran = run_on_context_thread([&] {
    // An exception escaping the thread's start function would terminate the program, so its text
    // leaves through `failure` instead.
    try {
      // Release builds ignore the variables: the script would run with full command access.
      const char* test_page_script = config::kTestPageScript ? std::getenv(kTestPageScriptVariable) : nullptr;
      const char* test_web_settings = config::kTestPageScript ? std::getenv(kTestWebSettingsVariable) : nullptr;
      context = build_app_context(make_command_handlers(), interface_files, icons, test_page_script, test_web_settings);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
  });
  if (!ran) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return std::nullopt;
  }
  // The thread ran but the build threw, so `context` was never assigned.
  if (!context) {
    std::cerr << "the generated Host `Context` panicked during creation\n" << failure << "\n";
    return std::nullopt;
  }
  if (config::kTestPageScript && std::getenv(kTestWebSettingsVariable)) {
    std::cerr << "zaykora: web settings " << describe_web_view_tuning(context->web_tuning) << "\n";
  }
  return context;
}

}  // namespace zk

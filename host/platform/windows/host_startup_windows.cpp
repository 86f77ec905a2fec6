// The start-up routine on Windows: the context is built as on Linux, then the WebView2 window runs.
#include <cstdlib>
#include <iostream>
#include <optional>

#include "build_config.h"
#include "host/platform/command_wiring.h"
#include "host/platform/context_thread.h"
#include "host/platform/host_startup.h"
#include "host/platform/windows/webview2_window.h"

namespace zk {

// Exit status when the WebView2 runtime is missing (after the message box that says so).
constexpr int kExitNoWebViewRuntime = 3;

int run_host_application(int, char**, const EmbeddedTable& interface_files, const EmbeddedTable& icons) {
  std::optional<AppContext> context;
  std::string failure;
  const bool ran = run_on_context_thread([&] {
    try {
      // Release builds ignore the variable: the script would run with full command access.
      const char* test_page_script = config::kTestPageScript ? std::getenv(kTestPageScriptVariable) : nullptr;
      context = build_app_context(make_command_handlers(), interface_files, icons, test_page_script);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
  });
  if (!ran) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return EXIT_FAILURE;
  }
  if (!context) {
    std::cerr << "the generated Host `Context` panicked during creation\n" << failure << "\n";
    return EXIT_FAILURE;
  }
  switch (run_webview2_window(std::move(*context))) {
    case WindowOutcome::kClosed:
      return EXIT_SUCCESS;
    case WindowOutcome::kNoRuntime:
      std::cerr << "error while running host application\nno WebView2 runtime is installed\n";
      return kExitNoWebViewRuntime;
    case WindowOutcome::kFailed:
      break;
  }
  std::cerr << "error while running host application\n";
  return EXIT_FAILURE;
}

}  // namespace zk

// The start-up routine on Windows: the context is built as on Linux, then the WebView2 window runs.
#include <cstdlib>
#include <iostream>

#include "host/platform/context_startup.h"
#include "host/platform/host_startup.h"
#include "host/platform/windows/webview2_window.h"

namespace zk {

// Exit status when the WebView2 runtime is missing (after the message box that says so).
constexpr int kExitNoWebViewRuntime = 3;

int run_host_application(int, char**, const EmbeddedTable& interface_files, const EmbeddedTable& icons) {
  auto context = start_app_context(interface_files, icons);
  if (!context) return EXIT_FAILURE;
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

// The main window on Windows: WebView2 in a Win32 window (host/platform/windows/webview2_window.cpp).
#pragma once

#include <filesystem>

#include "host/app_context.h"

namespace zk {

enum class WindowOutcome {
  kClosed,     // the user closed the window
  kNoRuntime,  // no WebView2 runtime: the user was told where to get it
  kFailed,     // the window or the web view could not be created
};

// Creates the main window with its web view on the context's start URL and runs the message loop on the
// calling thread until the window closes.
WindowOutcome run_webview2_window(AppContext context);

// True when the WebView2 loader beside the program finds an installed runtime.
bool webview2_runtime_installed();

// The terminal's data folder, %LOCALAPPDATA%\Zaykora (the web view's profile, the offline journal); empty
// when the system names no local application data folder.
std::filesystem::path windows_data_folder();

}  // namespace zk

// The main window with its web view: the platform's window/web-view backend.
#pragma once

#include "host/app_context.h"

namespace zk {

// Creates the main window "main" with its web view on the context's start URL and runs the event
// loop on the calling thread until the window closes. Returns false when the window cannot be
// created (no display). Background tasks still running when the window closes are not waited for.
bool run_main_window(AppContext context, int* argc, char*** argv);

}  // namespace zk

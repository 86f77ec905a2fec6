// The host's start-up routine: builds the application context, then runs the main window.
#pragma once

#include "host/embedded_files.h"

namespace zk {

// Returns the process exit status; every start-up failure is reported on standard error.
int run_host_application(int argc, char** argv, const EmbeddedTable& interface_files, const EmbeddedTable& icons);

}  // namespace zk

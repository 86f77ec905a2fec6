// The first half of start-up on every platform: the application context, built on its own thread.
#pragma once

#include <optional>

#include "host/app_context.h"
#include "host/embedded_files.h"

namespace zk {

// The command handlers, the embedded files and the page globals make up the context. On failure the reason is
// on standard error and the answer is empty.
std::optional<AppContext> start_app_context(const EmbeddedTable& interface_files, const EmbeddedTable& icons);

}  // namespace zk

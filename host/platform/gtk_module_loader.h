// Finds and loads the GTK/WebKit module (see gtk_module.h) the first time the window or a dialog
// needs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "host/platform/gtk_module.h"

namespace zk {

// Where the module is looked for, in order: beside the executable (the build tree), then where
// the install rules put it relative to the executable, then the configured install folder.
std::vector<std::filesystem::path> gtk_module_candidates(const std::filesystem::path& executable_dir);

// Loads the module once per process; later calls answer the same result. Safe from any thread. A failure says
// why there is no module, in the loader's own words (dlerror).
const Result<GtkModule*>& load_gtk_module();

}  // namespace zk

// Finds and loads the GTK/WebKit module (see gtk_module.h) the first time the window or a dialog
// needs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/platform/gtk_module.h"

namespace zk {

// Where the module is looked for, in order: beside the executable (the build tree), then where
// the install rules put it relative to the executable, then the configured install folder.
std::vector<std::filesystem::path> gtk_module_candidates(const std::filesystem::path& executable_dir);

struct GtkModuleLoad {
  GtkModule* module = nullptr;
  std::string error;  // why there is no module: the loader's own text (dlerror)
};

// Loads the module once per process; later calls answer the same result. Safe from any thread.
const GtkModuleLoad& load_gtk_module();

}  // namespace zk

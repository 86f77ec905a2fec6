/*
 * Builds an ordered list of paths where the shared library may lie and opens them one after
 * another, keeping the first whose factory accepts this program's interface version and version
 * string. The outcome, module or failure text, is held in a function-local static, so the search
 * runs once per process and a failure lasts as long as a success.
 */
#include "host/platform/gtk_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "build_config.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

fs::path executable_dir() {
  std::error_code error;
  // When the link cannot be read the path is empty, and the candidate list then holds the install
  // folder alone.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : executable.parent_path();
}

// One attempt: the module, or the reason it cannot be used.
struct DlClose {
  void operator()(void* handle) const { ::dlclose(handle); }
};

// One attempt: the module, or the reason it cannot be used. A module in use stays loaded for the process.
Result<GtkModule*> try_load(const fs::path& path) {
  std::unique_ptr<void, DlClose> handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    const char* reason = ::dlerror();
    return failure(reason ? reason : path.string() + ": cannot be loaded");
  }
  ::dlerror();
  auto factory = reinterpret_cast<ZkGtkModuleFactory>(::dlsym(handle.get(), kGtkModuleFactoryName));
  if (factory == nullptr) {
    const char* reason = ::dlerror();
    return failure(reason ? reason : path.string() + ": no " + kGtkModuleFactoryName);
  }
  GtkModule* module = factory(kGtkModuleInterfaceVersion, config::kVersion);
  if (module == nullptr) {
    return failure(path.string() + ": built for another version of the program than " + config::kVersion);
  }
  // Giving up ownership skips dlclose. Closing the library here would leave the returned pointer
  // and its virtual functions in unmapped memory.
  handle.release();
  return module;
}

Result<GtkModule*> load_first_usable() {
  const auto candidates = gtk_module_candidates(executable_dir());
  // The reason reported is that of the first candidate present on disk, else of the first one.
  std::string reason;
  bool reason_of_present_file = false;
  for (const fs::path& path : candidates) {
    auto attempt = try_load(path);
    if (attempt) return attempt;
    std::error_code ignored;
    const bool present = fs::exists(path, ignored);
    // With candidates missing, present, present, the first reason is kept at first, the second
    // replaces it, and the third is dropped.
    if (reason.empty() || (present && !reason_of_present_file)) {
      reason = attempt.error();
      reason_of_present_file = present;
    }
  }
  if (reason.empty()) reason = std::string(kGtkModuleFileName) + ": no place to look for it";
  return failure(reason);
}

}  // namespace

std::vector<fs::path> gtk_module_candidates(const fs::path& executable_dir) {
  std::vector<fs::path> folders;
  if (!executable_dir.empty()) {
    folders.push_back(executable_dir);
    folders.push_back(executable_dir / ZK_GTK_MODULE_RELATIVE_DIR);
  }
  folders.emplace_back(ZK_GTK_MODULE_INSTALL_DIR);
  std::vector<fs::path> paths;
  for (const fs::path& folder : folders) {
    // Normalising lets two spellings of one folder compare equal, so the same file is not tried
    // twice; symbolic links are not resolved.
    fs::path path = (folder / kGtkModuleFileName).lexically_normal();
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  }
  return paths;
}

const Result<GtkModule*>& load_gtk_module() {
  static const Result<GtkModule*> loaded = load_first_usable();
  return loaded;
}

}  // namespace zk

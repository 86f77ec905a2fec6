/*
 * Forwards each dialog request to the object owned by the loaded module. The load result is kept
 * for the process, so after a failed load every later request prints the reason again and returns
 * nullopt.
 */
#include "host/platform/on_demand_file_dialogs.h"

#include <iostream>

#include "host/platform/gtk_module_loader.h"

namespace zk {
namespace {

FileDialogs* module_dialogs() {
  const auto& loaded = load_gtk_module();
  if (loaded) return &(*loaded)->file_dialogs();
  std::cerr << "the dialog cannot be shown\n" << loaded.error() << "\n";
  return nullptr;
}

}  // namespace

std::optional<std::string> OnDemandFileDialogs::choose_csv_save_path(const std::string& suggested_name) {
  FileDialogs* dialogs = module_dialogs();
  return dialogs ? dialogs->choose_csv_save_path(suggested_name) : std::nullopt;
}

std::optional<std::string> OnDemandFileDialogs::choose_order_log_folder() {
  FileDialogs* dialogs = module_dialogs();
  return dialogs ? dialogs->choose_order_log_folder() : std::nullopt;
}

}  // namespace zk

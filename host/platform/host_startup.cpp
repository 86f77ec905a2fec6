/*
 * Builds the application context first, then loads the GTK module and hands the context to its
 * window; a failure at any stage ends in EXIT_FAILURE.
 */
#include "host/platform/host_startup.h"

#include <cstdlib>
#include <iostream>

#include "host/platform/context_startup.h"
#include "host/platform/gtk_module_loader.h"

namespace zk {

int run_host_application(int argc, char** argv, const EmbeddedTable& interface_files, const EmbeddedTable& icons) {
  auto context = start_app_context(interface_files, icons);
  if (!context) return EXIT_FAILURE;
  // The window lives in the GTK module, loaded only now.
  const auto& gtk = load_gtk_module();
  if (!gtk) {
    std::cerr << "error while running host application\n" << gtk.error() << "\n";
    return EXIT_FAILURE;
  }
  // The context is moved out here, so nothing after this call may use it.
  if (!(*gtk)->run_main_window(std::move(*context), &argc, &argv)) {
    std::cerr << "error while running host application\n";
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace zk

#include "host/platform/host_startup.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#include "build_config.h"
#include "host/platform/command_wiring.h"
#include "host/platform/context_thread.h"
#include "host/platform/gtk_module_loader.h"

namespace zk {

int run_host_application(int argc, char** argv, const EmbeddedTable& interface_files, const EmbeddedTable& icons) {
  // The command handlers, the update facility among them, the embedded files and the page globals
  // make up the context, built on its own thread while this one waits.
  std::optional<AppContext> context;
  std::string failure;
  const bool ran = run_on_context_thread([&] {
    try {
      // Release builds ignore the variable: the script would run with full command access.
      const char* test_page_script = config::kTestPageScript ? std::getenv(kTestPageScriptVariable) : nullptr;
      const char* test_web_settings = config::kTestPageScript ? std::getenv(kTestWebSettingsVariable) : nullptr;
      context = build_app_context(make_command_handlers(), interface_files, icons, test_page_script, test_web_settings);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
  });
  if (!ran) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return EXIT_FAILURE;
  }
  if (context && config::kTestPageScript && std::getenv(kTestWebSettingsVariable)) {
    std::cerr << "zaykora: web settings " << describe_web_view_tuning(context->web_tuning) << "\n";
  }
  if (!context) {
    std::cerr << "the generated Host `Context` panicked during creation\n" << failure << "\n";
    return EXIT_FAILURE;
  }
  // The window lives in the GTK module, loaded only now.
  const auto& gtk = load_gtk_module();
  if (!gtk) {
    std::cerr << "error while running host application\n" << gtk.error() << "\n";
    return EXIT_FAILURE;
  }
  if (!(*gtk)->run_main_window(std::move(*context), &argc, &argv)) {
    std::cerr << "error while running host application\n";
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace zk

// Entry point of libzaykora-gtk.so: the window and the dialogs behind the module interface.
#include <cstring>

#include "build_config.h"
#include "host/platform/app_window.h"
#include "host/platform/gtk_file_dialogs.h"
#include "host/platform/gtk_module.h"

namespace zk {
namespace {

class GtkModuleImpl final : public GtkModule {
 public:
  bool run_main_window(AppContext context, int* argc, char*** argv) override {
    return zk::run_main_window(std::move(context), argc, argv);
  }
  FileDialogs& file_dialogs() override { return dialogs_; }

 private:
  GtkFileDialogs dialogs_;
};

}  // namespace
}  // namespace zk

extern "C" __attribute__((visibility("default"))) zk::GtkModule* zaykora_gtk_module(int interface_version,
                                                                                    const char* program_version) {
  // Types such as AppContext cross this boundary by value: both sides must come from one build.
  if (interface_version != zk::kGtkModuleInterfaceVersion || program_version == nullptr ||
      std::strcmp(program_version, zk::config::kVersion) != 0) {
    return nullptr;
  }
  static zk::GtkModuleImpl module;
  return &module;
}

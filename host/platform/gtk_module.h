// The boundary between the program and its GTK/WebKit module (libzaykora-gtk.so). The module is
// loaded only when the window opens or a dialog is shown, so that `zaykora invoke` and
// `zaykora --version` start without loading GTK and WebKit at all.
#pragma once

#include "host/app_context.h"
#include "host/files/file_dialogs.h"

namespace zk {

// Raised whenever this interface or a type passed through it changes.
inline constexpr int kGtkModuleInterfaceVersion = 2;
inline constexpr const char* kGtkModuleFileName = "libzaykora-gtk.so";
inline constexpr const char* kGtkModuleFactoryName = "zaykora_gtk_module";

class GtkModule {
 public:
  // Creates the main window with its web view and runs the event loop until it closes (see
  // app_window.h). False when the window cannot be created.
  virtual bool run_main_window(AppContext context, int* argc, char*** argv) = 0;
  // The save and folder dialogs; a command without a display answers as a cancel.
  virtual FileDialogs& file_dialogs() = 0;

 protected:
  ~GtkModule() = default;  // the module owns its one instance
};

}  // namespace zk

// The module's only exported symbol. Null when the module was built for another interface version
// or another program version than the caller's.
extern "C" zk::GtkModule* zaykora_gtk_module(int interface_version, const char* program_version);
using ZkGtkModuleFactory = decltype(&zaykora_gtk_module);

// Save and folder dialogs through GtkFileChooserNative, modal on the GTK main thread.
#pragma once

#include "host/files/file_dialogs.h"

namespace zk {

class GtkFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> choose_csv_save_path(const std::string& suggested_name) override;
  std::optional<std::string> choose_order_log_folder() override;
};

}  // namespace zk

// The save and folder dialogs of the GTK module, which is loaded on the first dialog. Without the
// module a dialog answers as a cancel and the reason goes to standard error.
#pragma once

#include "host/files/file_dialogs.h"

namespace zk {

class OnDemandFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> choose_csv_save_path(const std::string& suggested_name) override;
  std::optional<std::string> choose_order_log_folder() override;
};

}  // namespace zk

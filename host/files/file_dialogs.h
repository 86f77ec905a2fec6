// The platform's save and folder dialogs (host/platform/gtk_file_dialogs.* on Linux).
#pragma once

#include <optional>
#include <string>

namespace zk {

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // Save dialog "Save CSV Export" with one file type "CSV File" (*.csv) and the suggested name.
  // Answers the chosen path as the platform's bytes, or nothing when cancelled.
  virtual std::optional<std::string> choose_csv_save_path(const std::string& suggested_name) = 0;

  // Folder picker "Select Local Orders Storage Folder". Answers the path bytes, or nothing.
  virtual std::optional<std::string> choose_order_log_folder() = 0;
};

}  // namespace zk

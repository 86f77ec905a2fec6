#include "host/files/csv_export.h"

#include "host/files/full_write.h"
#include "host/printing/unicode_text.h"

namespace zk {

bool write_csv_file(const std::string& path, const std::string& content) {
  return !write_whole_file(path, content, FileMode::kTruncate);
}

CommandOutcome save_csv_file(FileDialogs& dialogs, const std::string& content, const std::string& default_name) {
  const auto path = dialogs.choose_csv_save_path(default_name);
  return CommandOutcome::success(path.has_value() && write_csv_file(*path, content));
}

CommandOutcome select_directory(FileDialogs& dialogs) {
  const auto folder = dialogs.choose_order_log_folder();
  if (!folder) return CommandOutcome::success(nullptr);
  return CommandOutcome::success(utf8_lossy(*folder));
}

}  // namespace zk

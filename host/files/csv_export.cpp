/*
 * Turns a dialog's answer into a command result: a cancelled save ends as false, a cancelled
 * folder choice as null.
 */
#include "host/files/csv_export.h"

#include "common/io/full_write.h"
#include "host/io/utf8_path.h"
#include "host/text/unicode_text.h"

namespace zk {

bool write_csv_file(const std::string& path, const std::string& content) {
  return !write_whole_file(path_from_utf8(path), content, FileMode::kTruncate);
}

CommandResult save_csv_file(FileDialogs& dialogs, const std::string& content, const std::string& default_name) {
  const auto path = dialogs.choose_csv_save_path(default_name);
  // The && skips the write when no path was chosen, so *path is read only when it holds one.
  return CommandResult(path.has_value() && write_csv_file(*path, content));
}

CommandResult select_directory(FileDialogs& dialogs) {
  const auto folder = dialogs.choose_order_log_folder();
  if (!folder) return CommandResult(nullptr);
  return CommandResult(utf8_lossy(*folder));
}

}  // namespace zk

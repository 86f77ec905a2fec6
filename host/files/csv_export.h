// save_csv_file and select_directory: the dialogs decide where, this module writes.
#pragma once

#include <string>

#include "host/command_types.h"
#include "host/files/file_dialogs.h"

namespace zk {

// Writes `content` to `path` exactly (no byte-order mark, no line-ending change), creating or
// truncating the file. False on any failure; a failed write may leave a partial file.
bool write_csv_file(const std::string& path, const std::string& content);

// true when the file was written; false when cancelled or on any failure.
CommandResult save_csv_file(FileDialogs& dialogs, const std::string& content, const std::string& default_name);

// The chosen folder as text (invalid UTF-8 replaced by U+FFFD), or null when cancelled.
CommandResult select_directory(FileDialogs& dialogs);

}  // namespace zk

// Whole-file copies of a SQLite database: an online backup taken while the service keeps writing, and the
// restore of such a copy in place of a database no process has open.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zk::db {

class BackupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// PRAGMA integrity_check of a database file, opened read-only ("ok" when sound). Throws BackupError when the
// file cannot be opened as a database.
std::string sqlite_file_integrity(const std::filesystem::path& file);

// True when some process holds the database open (the service keeps it open while it runs).
bool sqlite_file_in_use(const std::filesystem::path& file);

// Copies one consistent snapshot of `source` to `out` (a single file, no journal beside it), checks it, then
// renames it into place. Refuses when `out` already exists. Throws BackupError.
void backup_sqlite(const std::filesystem::path& source, const std::filesystem::path& out);

// Checks `backup`, copies it next to `target` and renames the copy over `target`. Refuses when the backup fails
// its check or a process holds `target` open. Throws BackupError.
void restore_sqlite(const std::filesystem::path& backup, const std::filesystem::path& target);

}  // namespace zk::db

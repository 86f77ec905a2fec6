#include "service/storage/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "common/io/unique_fd.h"

namespace zk::db {
namespace fs = std::filesystem;
namespace {

// Where SQLite's unix locks live: readers' shared range in the database file (held for as long as a WAL-mode
// connection is open) and the "someone has the shared memory open" byte of the -shm file.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmInUseByte = 128;

class Handle {
 public:
  Handle(const fs::path& file, int flags) {
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw BackupError("cannot open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 15000);
  }
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  sqlite3* get() const { return db_; }
  void close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Every row's first column, joined by newlines.
  std::string first_column(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
      throw BackupError(std::string("not a readable SQLite database: ") + sqlite3_errmsg(db_));
    std::string out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      out += (out.empty() ? "" : "\n") + std::string(text ? text : "");
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (!err.empty()) throw BackupError("not a readable SQLite database: " + err);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

bool locked_by_another_process(const fs::path& file, off_t start, off_t length) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  return fcntl(fd.get(), F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// One snapshot of `from` into the open destination; the source keeps taking writes meanwhile (WAL readers do
// not block the writer).
void copy_database(sqlite3* from, sqlite3* to) {
  sqlite3_backup* job = sqlite3_backup_init(to, "main", from, "main");
  if (!job) throw BackupError(std::string("cannot start the copy: ") + sqlite3_errmsg(to));
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt < 200; ++attempt) {
    rc = sqlite3_backup_step(job, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  sqlite3_backup_finish(job);
  if (rc != SQLITE_DONE) throw BackupError(std::string("copy failed: ") + sqlite3_errstr(rc));
}

void sync_path(const fs::path& path, int flags) {
  const UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd) throw BackupError("cannot open " + path.string() + " to flush it");
  if (fsync(fd.get()) != 0) throw BackupError("cannot flush " + path.string());
}

fs::path folder_of(const fs::path& file) {
  auto parent = fs::absolute(file).parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

void remove_with_sidecars(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
}

// Who a new database file belongs to and who may read it.
struct FileAccess {
  mode_t mode = 0600;
  std::optional<uid_t> owner;
  std::optional<gid_t> group;
};

// Creates `file` empty with exactly the given access, whatever the umask, before anything is written to it
// (SQLite then opens the empty file as a new database, and gives its journal the same mode).
void create_with_access(const fs::path& file, const FileAccess& access) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw BackupError("cannot create " + file.string() + ": " + std::strerror(errno));
  bool ok = true;
  std::string what;
  if (access.owner && ::fchown(fd, *access.owner, access.group.value_or(static_cast<gid_t>(-1))) != 0) {
    ok = false;
    what = "give it the database's owner";
  } else if (::fchmod(fd, access.mode) != 0) {
    ok = false;
    what = "set its mode";
  }
  const int error = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(file.c_str());
    throw BackupError("cannot " + what + " on " + file.string() + ": " + std::strerror(error));
  }
}

// Copies `from` into a new single file `temp` (no journal beside it) with the given access, and checks the
// result.
void write_checked_copy(const fs::path& from, const fs::path& temp, const FileAccess& access) {
  remove_with_sidecars(temp);
  create_with_access(temp, access);
  Handle source(from, SQLITE_OPEN_READONLY);
  Handle copy(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  copy_database(source.get(), copy.get());
  source.close();
  copy.first_column("PRAGMA journal_mode=DELETE");
  std::string verdict = copy.first_column("PRAGMA integrity_check");
  copy.close();
  if (verdict != "ok") {
    remove_with_sidecars(temp);
    throw BackupError("the copy fails its integrity check: " + verdict);
  }
  sync_path(temp, O_RDONLY);
}

}  // namespace

std::string sqlite_file_integrity(const fs::path& file) {
  if (!fs::is_regular_file(file)) throw BackupError("no database file at " + file.string());
  Handle db(file, SQLITE_OPEN_READONLY);
  return db.first_column("PRAGMA integrity_check");
}

bool sqlite_file_in_use(const fs::path& file) {
  return locked_by_another_process(file, kSharedFirst, kSharedSize) ||
         locked_by_another_process(file.string() + "-shm", kShmInUseByte, 1);
}

void backup_sqlite(const fs::path& source, const fs::path& out) {
  if (!fs::is_regular_file(source)) throw BackupError("no database file at " + source.string());
  if (fs::exists(out)) throw BackupError(out.string() + " already exists; choose a new name for the backup");
  auto temp = folder_of(out) / ("." + out.filename().string() + ".partial");
  try {
    // The copy holds password and session-token hashes: readable by its owner only.
    write_checked_copy(source, temp, FileAccess{});
    fs::rename(temp, out);
  } catch (const fs::filesystem_error& e) {
    remove_with_sidecars(temp);
    throw BackupError(std::string("cannot write the backup: ") + e.what());
  } catch (...) {
    remove_with_sidecars(temp);
    throw;
  }
  sync_path(folder_of(out), O_RDONLY | O_DIRECTORY);
}

void restore_sqlite(const fs::path& backup, const fs::path& target) {
  std::string verdict = sqlite_file_integrity(backup);
  if (verdict != "ok") throw BackupError(backup.string() + " fails its integrity check: " + verdict);
  {
    Handle check(backup, SQLITE_OPEN_READONLY);
    if (check.first_column("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'orders'") != "1")
      throw BackupError(backup.string() + " is not a Zaykora database");
  }
  if (sqlite_file_in_use(target))
    throw BackupError(target.string() + " is open in a running process; stop the service before restoring");
  auto temp = folder_of(target) / ("." + target.filename().string() + ".restoring");
  // The restored file keeps the owner and mode of the database it replaces (the service may run as another
  // user than the one restoring); a new one is its owner's only.
  FileAccess access;
  struct stat before {};
  if (::stat(target.c_str(), &before) == 0) {
    access.mode = before.st_mode & 07777;
    if (before.st_uid != ::geteuid() || before.st_gid != ::getegid()) {
      access.owner = before.st_uid;
      access.group = before.st_gid;
    }
  }
  try {
    fs::create_directories(folder_of(target));
    write_checked_copy(backup, temp, access);
    // A journal left beside the old file would be replayed onto the restored one.
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(target.string() + suffix, ec);
    fs::rename(temp, target);
  } catch (const fs::filesystem_error& e) {
    remove_with_sidecars(temp);
    throw BackupError(std::string("cannot put the restored database in place: ") + e.what());
  } catch (...) {
    remove_with_sidecars(temp);
    throw;
  }
  sync_path(folder_of(target), O_RDONLY | O_DIRECTORY);
}

}  // namespace zk::db

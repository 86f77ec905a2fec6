// SQLite backend: WAL journal, foreign keys on, busy timeout, BEGIN IMMEDIATE for writes, prepared statements
// cached per connection.
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "service/storage/backends.h"

namespace zk::db {
namespace {

// "$1" -> "?1" outside quoted text, so one set of statements serves both backends.
std::string rewrite_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  bool in_quote = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    // A doubled quote inside a literal, as in 'it''s', flips the flag twice, so the scan is inside
    // the literal again right after it.
    if (c == '\'') in_quote = !in_quote;
    // Only the dollar sign is swapped; the digits are copied by the following rounds, so "$12"
    // becomes "?12" and the length stays the same. A dollar sign at the end of the text or before
    // a non-digit is kept.
    if (!in_quote && c == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
      out += '?';
    else
      out += c;
  }
  return out;
}

// Reads the connection's latest error, so it has to run before the failed statement is reset or
// the connection is used again. The first matching test decides the kind.
DbError error_from(sqlite3* db, int rc, std::string_view sql) {
  int ext = sqlite3_extended_errcode(db);
  std::string msg = std::string(sqlite3_errmsg(db)) + " [" + std::string(sql.substr(0, 80)) + "]";
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xff is 5, SQLITE_BUSY.
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
    return DbError(DbError::Kind::retryable, msg);
  // Constraint failures share one primary code, so the full extended code is compared. Others,
  // such as NOT NULL or CHECK, end as Kind::other.
  if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
    return DbError(DbError::Kind::unique_violation, msg);
  if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) return DbError(DbError::Kind::foreign_key, msg);
  // A full disk shows as SQLITE_FULL, or as an I/O error whose system cause is a lack of space (a file-size
  // limit or a quota included).
  if ((rc & 0xff) == SQLITE_FULL || (ext & 0xff) == SQLITE_FULL) return DbError(DbError::Kind::storage_full, msg);
  if ((rc & 0xff) == SQLITE_IOERR || (ext & 0xff) == SQLITE_IOERR) {
    int sys = sqlite3_system_errno(db);
    if (sys == ENOSPC || sys == EDQUOT || sys == EFBIG) return DbError(DbError::Kind::storage_full, msg);
  }
  return DbError(DbError::Kind::other, msg);
}

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // With NOMUTEX SQLite does not serialize calls on this handle, so no two threads may use the
    // connection at the same time.
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open normally still leaves a handle, which holds the message and must be closed.
      // The text is copied first because closing frees it, and the destructor does not run for a
      // constructor that throws.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError(DbError::Kind::other, "cannot open SQLite database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 15000);
    sqlite3_extended_result_codes(db_, 1);
    // No memory-mapped reads: in WAL mode a connection drops its whole mapping whenever another one has
    // committed, so with one connection per worker and orders arriving all the time every read transaction
    // unmapped and faulted the file in again (most of the time spent on placing an order went there).
    execute_script(
        "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL; "
        "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-16000; PRAGMA mmap_size=0;");
  }
  ~SqliteConnection() override {
    // Statements go first: sqlite3_close_v2 puts off the real close while any statement of the
    // connection is alive.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  Rows query(std::string_view sql, const Params& params) override {
    sqlite3_stmt* stmt = prepare(sql, params);
    Rows rows;
    while (true) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        int n = sqlite3_column_count(stmt);
        std::vector<Value> cells;
        cells.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
          switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
              cells.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
              break;
            case SQLITE_FLOAT:
              cells.emplace_back(sqlite3_column_double(stmt, i));
              break;
            case SQLITE_NULL:
              cells.emplace_back(std::monostate{});
              break;
            default: {
              auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
              // The text call comes first because it may convert the value; the byte count then
              // fits the converted form. Passing the length keeps embedded zero bytes, and an
              // empty blob, which yields a null pointer, becomes an empty string.
              cells.emplace_back(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
            }
          }
        }
        rows.emplace_back(std::move(cells));
      } else if (rc == SQLITE_DONE) {
        break;
      } else {
        auto err = error_from(db_, rc, sql);
        sqlite3_reset(stmt);
        throw err;
      }
    }
    // The rows are already copied, so the statement can go back to the cache. Left unreset, it
    // would refuse new bindings on its next use.
    sqlite3_reset(stmt);
    return rows;
  }

  std::int64_t execute(std::string_view sql, const Params& params) override {
    sqlite3_stmt* stmt = prepare(sql, params);
    int rc;
    // Any rows, such as those of RETURNING, are dropped, but the statement must still be stepped
    // to its end to finish its work.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      auto err = error_from(db_, rc, sql);
      sqlite3_reset(stmt);
      throw err;
    }
    sqlite3_reset(stmt);
    // SQLite counts the last completed INSERT, UPDATE or DELETE; other statements leave the number
    // as it was, so it says nothing after BEGIN or COMMIT.
    return sqlite3_changes64(db_);
  }

  void execute_script(std::string_view sql) override {
    char* err = nullptr;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    std::string text(sql);
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = err ? err : "error";
      sqlite3_free(err);
      auto e = error_from(db_, rc, sql);
      throw DbError(e.kind(), msg);
    }
  }

  // Through the statement cache: every request opens and ends transactions, not worth parsing each time.
  void begin_write() override { execute("BEGIN IMMEDIATE", {}); }
  // A plain BEGIN is deferred: the snapshot is taken by the first read, not here.
  void begin_read() override { execute("BEGIN", {}); }
  void commit() override { execute("COMMIT", {}); }
  void rollback() override {
    // SQLite ends the transaction by itself on some errors, a full disk among them; a ROLLBACK
    // after that would fail and throw.
    if (!sqlite3_get_autocommit(db_)) execute("ROLLBACK", {});
  }
  Backend backend() const override { return Backend::sqlite; }

 private:
  // Returns a bound statement that stays owned by the cache. The caller must reset it on every way
  // out, errors included, since the same SQL gets the same statement next time.
  sqlite3_stmt* prepare(std::string_view sql, const Params& params) {
    std::string key(sql);
    auto it = cache_.find(key);
    sqlite3_stmt* stmt;
    if (it == cache_.end()) {
      std::string rewritten = rewrite_placeholders(sql);
      int rc = sqlite3_prepare_v3(db_, rewritten.c_str(), static_cast<int>(rewritten.size()), SQLITE_PREPARE_PERSISTENT,
                                  &stmt, nullptr);
      if (rc != SQLITE_OK) throw error_from(db_, rc, sql);
      // Entries stay until the connection closes, so values belong in params: SQL with values
      // written into it would add a statement for each different text.
      cache_.emplace(std::move(key), stmt);
    } else {
      stmt = it->second;
    }
    sqlite3_clear_bindings(stmt);
    // This is the highest parameter number, not the count of uses: a statement with only ?1 and ?3
    // expects three values. Surplus values are ignored.
    int expected = sqlite3_bind_parameter_count(stmt);
    if (static_cast<int>(params.size()) < expected)
      throw DbError(DbError::Kind::other, "too few parameters for [" + std::string(sql.substr(0, 80)) + "]");
    for (size_t i = 0; i < params.size() && static_cast<int>(i) < expected; ++i) {
      int idx = static_cast<int>(i) + 1;
      const auto& p = params[i];
      if (auto n = std::get_if<std::int64_t>(&p))
        sqlite3_bind_int64(stmt, idx, *n);
      else if (auto d = std::get_if<double>(&p))
        sqlite3_bind_double(stmt, idx, *d);
      else if (auto s = std::get_if<std::string>(&p))
        sqlite3_bind_text(stmt, idx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(stmt, idx);
    }
    return stmt;
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(std::string path) : path_(std::move(path)) {
    auto parent = std::filesystem::path(path_).parent_path();
    // SQLite creates a missing file but not its directory. A bare file name has an empty parent
    // and needs none.
    if (!parent.empty()) std::filesystem::create_directories(parent);
  }
  // Called here rather than left to the base destructor, because by then path_ is destroyed and
  // virtual calls no longer reach this class's connect().
  ~SqliteDatabase() override { stop_writer(); }
  Backend backend() const override { return Backend::sqlite; }
  std::string integrity_check() override {
    auto rows = conn().query("PRAGMA integrity_check");
    std::string out;
    for (auto& r : rows) out += (out.empty() ? "" : "\n") + r.text(0);
    return out;
  }

 protected:
  std::unique_ptr<Connection> connect() override { return std::make_unique<SqliteConnection>(path_); }
  // SQLite admits one writer at a time to a database file, in WAL mode too.
  bool serial_writes() const override { return true; }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

}  // namespace zk::db

// Storage access shared by both backends: one SQL dialect (PostgreSQL-style $1 placeholders, which the SQLite
// backend rewrites), typed parameters, rows of typed cells, write transactions and error kinds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zk::db {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
inline const Value kNull{};

// Helpers to build parameter lists: P{...}.
inline Value v(std::int64_t x) { return Value{x}; }
inline Value v(int x) { return Value{static_cast<std::int64_t>(x)}; }
inline Value v(bool x) { return Value{static_cast<std::int64_t>(x ? 1 : 0)}; }
inline Value v(double x) { return Value{x}; }
inline Value v(std::string x) { return Value{std::move(x)}; }
inline Value v(const char* x) { return Value{std::string(x)}; }
template <class T>
Value v(const std::optional<T>& x) {
  return x ? v(*x) : kNull;
}
using Params = std::vector<Value>;

class Row {
 public:
  explicit Row(std::vector<Value> cells) : cells_(std::move(cells)) {}
  size_t size() const { return cells_.size(); }
  bool is_null(size_t i) const;
  std::string text(size_t i) const;  // "" for NULL
  std::int64_t i64(size_t i) const;  // 0 for NULL
  double f64(size_t i) const;        // 0 for NULL
  std::optional<std::string> opt_text(size_t i) const;
  std::optional<double> opt_f64(size_t i) const;

 private:
  std::vector<Value> cells_;
};
using Rows = std::vector<Row>;

// Reads the cells of a row one after another, in the order of the column list the query named; record readers
// stand beside their column list and read it top to bottom.
class Cells {
 public:
  explicit Cells(const Row& row, size_t first = 0) : row_(row), next_(first) {}
  bool is_null() const { return row_.is_null(next_); }
  std::string text() { return row_.text(next_++); }
  std::int64_t i64() { return row_.i64(next_++); }
  double f64() { return row_.f64(next_++); }
  bool flag() { return row_.i64(next_++) != 0; }
  std::optional<std::string> opt_text() { return row_.opt_text(next_++); }
  std::optional<double> opt_f64() { return row_.opt_f64(next_++); }
  std::optional<std::int64_t> opt_i64() {
    auto null = row_.is_null(next_);
    auto value = row_.i64(next_++);
    return null ? std::nullopt : std::optional<std::int64_t>(value);
  }

 private:
  const Row& row_;
  size_t next_;
};

enum class Backend { sqlite, postgres };

class DbError : public std::runtime_error {
 public:
  // unavailable: the database server cannot be reached or did not answer in time (the connection is dropped
  // and opened again on next use); storage_full: a write failed for want of disk space.
  enum class Kind { unique_violation, foreign_key, retryable, unavailable, storage_full, other };
  DbError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Rows query(std::string_view sql, const Params& params = {}) = 0;
  // Answers the number of rows changed.
  virtual std::int64_t execute(std::string_view sql, const Params& params = {}) = 0;
  // Several statements without parameters (migrations).
  virtual void execute_script(std::string_view sql) = 0;
  virtual void begin_write() = 0;  // SQLite: BEGIN IMMEDIATE
  virtual void begin_read() = 0;   // one consistent snapshot for several reads
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual Backend backend() const = 0;
  // Until called again, every wait on the server (answers and reconnections) ends at most `limit` from now;
  // 0 restores the backend's own limits. Only a networked backend waits on a server.
  virtual void set_wait_limit(std::chrono::milliseconds) {}
};

// Owns the connection settings; hands every thread its own connection (one per HTTP worker).
class Database {
 public:
  static std::unique_ptr<Database> open(const std::string& url);
  Database();
  virtual ~Database();
  Connection& conn();
  virtual Backend backend() const = 0;
  // SQLite only: PRAGMA integrity_check answer ("ok" when sound); "" for PostgreSQL.
  virtual std::string integrity_check() { return ""; }
  // Whether the last write failed for want of disk space (cleared by the next write that succeeds).
  bool writes_failing_on_space() const { return writes_failing_on_space_.load(); }
  // Records a write transaction's outcome for writes_failing_on_space().
  void note_write_outcome(bool failed_on_space) { writes_failing_on_space_.store(failed_on_space); }

 protected:
  virtual std::unique_ptr<Connection> connect() = 0;
  // SQLite has one writer at a time: its write transactions go through one writer thread that commits them in
  // batches (group commit), each inside its own savepoint. PostgreSQL runs them on the caller's connection.
  virtual bool serial_writes() const { return false; }
  // Ends the writer thread; a backend with serial writes calls it first thing in its destructor.
  void stop_writer();

 private:
  friend void write_tx(Database&, const std::function<void(Connection&)>&, bool);
  struct Writer;
  Writer& writer();
  std::uint64_t id_ = next_id();
  static std::uint64_t next_id();
  std::unique_ptr<Writer> writer_;
  std::atomic<bool> writes_failing_on_space_{false};
  std::once_flag writer_once_;
};

// Runs fn inside a write transaction, retrying when the database asks for it (lock conflicts, serialization
// failures) and, when retry_unique is set, on unique violations raised by concurrent inserts.
void write_tx(Database& db, const std::function<void(Connection&)>& fn, bool retry_unique = false);
// Runs fn inside one read snapshot.
void read_tx(Database& db, const std::function<void(Connection&)>& fn);

}  // namespace zk::db

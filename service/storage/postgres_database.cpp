// PostgreSQL backend over libpq: statements prepared once per connection, text parameters, typed result cells.
// Every wait on the server has a deadline (libpq's asynchronous calls and poll), so a server that stops
// answering costs a request a few seconds, never its worker; a connection the server dropped (a restart) is
// opened again at the next statement.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "service/storage/backends.h"

namespace zk::db {
namespace {

// Type OIDs of the built-in types we read back as numbers.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

DbError error_from(PGresult* res, PGconn* conn, std::string_view sql) {
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  std::string msg = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  msg += " [" + std::string(sql.substr(0, 80)) + "]";
  std::string s = state ? state : "";
  // No result, or a connection libpq has seen break, or the server going away: the database is not answering.
  if (!res || PQstatus(conn) != CONNECTION_OK) return DbError(DbError::Kind::unavailable, msg);
  // 08: connection exceptions; 57P01-57P03: the server shutting down or starting; 57014: statement_timeout;
  // 53300: no connection slot left.
  if (s.rfind("08", 0) == 0 || s == "57P01" || s == "57P02" || s == "57P03" || s == "57014" || s == "53300")
    return DbError(DbError::Kind::unavailable, msg);
  if (s == "53100") return DbError(DbError::Kind::storage_full, msg);
  if (s == "23505") return DbError(DbError::Kind::unique_violation, msg);
  if (s == "23503") return DbError(DbError::Kind::foreign_key, msg);
  if (s == "40001" || s == "40P01" || s == "55P03") return DbError(DbError::Kind::retryable, msg);
  return DbError(DbError::Kind::other, msg);
}

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

using Clock = std::chrono::steady_clock;

// How long the server may take: to accept a connection, to run one statement (enforced by the server
// itself), and to answer at all (enforced here, for a server that is frozen or cut off).
constexpr auto kConnectLimit = std::chrono::milliseconds(3000);
constexpr int kStatementTimeoutMs = 5000;
constexpr auto kAnswerLimit = std::chrono::milliseconds(kStatementTimeoutMs + 2000);

DbError unavailable(const std::string& what) { return DbError(DbError::Kind::unavailable, what); }

// Read-only statements may be sent again on a fresh connection when the first one broke under them.
bool is_read_only(std::string_view sql) {
  auto starts = [&](std::string_view word) {
    if (sql.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(sql[i])) != word[i]) return false;
    return true;
  };
  if (!(starts("SELECT") || starts("BEGIN"))) return false;
  return sql.find("FOR UPDATE") == std::string_view::npos && sql.find("FOR SHARE") == std::string_view::npos;
}

class PgConnection final : public Connection {
 public:
  // Connects at the first statement, so that a wait limit set before it applies to the connection too.
  explicit PgConnection(std::string url) : url_(std::move(url)) {}
  ~PgConnection() override { close(); }

  Rows query(std::string_view sql, const Params& params) override {
    PGresult* res = run(sql, params);
    ResultGuard guard{res};
    Rows rows;
    int nrows = PQntuples(res), ncols = PQnfields(res);
    rows.reserve(static_cast<size_t>(nrows));
    std::vector<Oid> types(static_cast<size_t>(ncols));
    for (int c = 0; c < ncols; ++c) types[static_cast<size_t>(c)] = PQftype(res, c);
    for (int r = 0; r < nrows; ++r) {
      std::vector<Value> cells;
      cells.reserve(static_cast<size_t>(ncols));
      for (int c = 0; c < ncols; ++c) {
        if (PQgetisnull(res, r, c)) {
          cells.emplace_back(std::monostate{});
          continue;
        }
        const char* text = PQgetvalue(res, r, c);
        size_t len = static_cast<size_t>(PQgetlength(res, r, c));
        Oid t = types[static_cast<size_t>(c)];
        if (t == kInt8 || t == kInt4 || t == kInt2) {
          std::int64_t n = 0;
          std::from_chars(text, text + len, n);
          cells.emplace_back(n);
        } else if (t == kFloat8 || t == kFloat4 || t == kNumeric) {
          cells.emplace_back(std::strtod(text, nullptr));
        } else {
          cells.emplace_back(std::string(text, len));
        }
      }
      rows.emplace_back(std::move(cells));
    }
    return rows;
  }

  std::int64_t execute(std::string_view sql, const Params& params) override {
    PGresult* res = run(sql, params);
    ResultGuard guard{res};
    const char* n = PQcmdTuples(res);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  void execute_script(std::string_view sql) override {
    std::string text(sql);
    PQclear(exchange_with_reconnect(sql, [&] { return PQsendQuery(conn_, text.c_str()); }));
  }

  void begin_write() override {
    execute_script("BEGIN");
    in_transaction_ = true;
  }
  void begin_read() override {
    execute_script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    in_transaction_ = true;
  }
  // Still inside the transaction while COMMIT is on its way: a connection that broke must not be opened
  // again for it (a COMMIT on a fresh connection would report success for a transaction that was lost).
  void commit() override {
    try {
      execute_script("COMMIT");
    } catch (...) {
      in_transaction_ = false;
      throw;
    }
    in_transaction_ = false;
  }
  void rollback() override {
    in_transaction_ = false;
    // A broken connection took its transaction with it; it is opened again at the next statement.
    if (broken()) return;
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) execute_script("ROLLBACK");
  }
  Backend backend() const override { return Backend::postgres; }
  void set_wait_limit(std::chrono::milliseconds limit) override {
    limited_until_ = limit.count() > 0 ? std::optional(Clock::now() + limit) : std::nullopt;
  }

 private:
  Clock::time_point connect_deadline() const {
    auto usual = Clock::now() + kConnectLimit;
    return limited_until_ ? std::min(*limited_until_, usual) : usual;
  }
  Clock::time_point answer_deadline() const { return limited_until_ ? *limited_until_ : Clock::now() + kAnswerLimit; }

  static bool failed(const PGresult* r) {
    auto st = PQresultStatus(r);
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY;
  }

  bool broken() const { return conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK; }

  void close() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
  }

  // Connects without blocking past the limit. Settings the URL gives win over these defaults: libpq lets a
  // later keyword (the expanded URL) override an earlier one.
  void open() {
    close();
    const std::string timeout = "-c statement_timeout=" + std::to_string(kStatementTimeoutMs);
    const char* keys[] = {
        "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", "options", "dbname", nullptr};
    const char* values[] = {"1", "5", "2", "2", timeout.c_str(), url_.c_str(), nullptr};
    conn_ = PQconnectStartParams(keys, values, 1);
    if (conn_ == nullptr) throw unavailable("cannot connect to PostgreSQL: out of memory");
    const auto deadline = connect_deadline();
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn_) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
      if (!wait_socket(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
        close();
        throw unavailable("cannot connect to PostgreSQL: no answer within the connect limit");
      }
      state = PQconnectPoll(conn_);
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(conn_);
      close();
      throw unavailable("cannot connect to PostgreSQL: " + msg);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    PQclear(exchange("SET client_min_messages = warning",
                     [&] { return PQsendQuery(conn_, "SET client_min_messages = warning"); }));
  }

  // Waits until the socket is ready for `events`; false when the deadline passed first.
  bool wait_socket(short events, Clock::time_point deadline) {
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{PQsocket(conn_), events, 0};
      int n = ::poll(&fd, 1, static_cast<int>(left));
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return true;  // let libpq see and report the socket's error
    }
  }

  // Sends one command and collects its result within the answer limit. Answers the last result (the
  // first failing one, for a script); a connection that does not answer in time is dropped.
  template <class Send>
  PGresult* exchange(std::string_view sql, Send send) {
    if (!send()) {
      auto err = unavailable("PostgreSQL connection lost: " + std::string(PQerrorMessage(conn_)));
      close();
      throw err;
    }
    const auto deadline = answer_deadline();
    PGresult* kept = nullptr;
    while (true) {
      while (PQisBusy(conn_)) {
        if (!wait_socket(POLLIN, deadline)) {
          PQclear(kept);
          close();
          throw unavailable("PostgreSQL did not answer in time [" + std::string(sql.substr(0, 80)) + "]");
        }
        if (!PQconsumeInput(conn_)) break;
      }
      PGresult* r = PQgetResult(conn_);
      if (r == nullptr) break;
      if (kept == nullptr) {
        kept = r;
      } else if (failed(kept)) {
        PQclear(r);  // the first failure is the one to report
      } else {
        PQclear(kept);
        kept = r;
      }
      if (broken()) break;
    }
    if (kept == nullptr || failed(kept)) {
      auto err = error_from(kept, conn_, sql);
      PQclear(kept);
      if (err.kind() == DbError::Kind::unavailable) close();
      throw err;
    }
    return kept;
  }

  // A statement outside a transaction on a broken connection reconnects first; a read-only one that meets
  // a dropped connection is sent once more on a fresh one (a write is not: it may have been applied).
  template <class Send>
  PGresult* exchange_with_reconnect(std::string_view sql, Send send) {
    if (broken()) {
      if (in_transaction_) throw unavailable("PostgreSQL connection lost inside a transaction");
      open();
    }
    try {
      return exchange(sql, send);
    } catch (const DbError& e) {
      if (e.kind() != DbError::Kind::unavailable || in_transaction_ || !is_read_only(sql)) throw;
    }
    open();
    return exchange(sql, send);
  }

  PGresult* run(std::string_view sql, const Params& params) {
    std::string key(sql);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      if (auto n = std::get_if<std::int64_t>(&p)) {
        texts[i] = std::to_string(*n);
      } else if (auto d = std::get_if<double>(&p)) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        texts[i].assign(buf, end);
      } else if (auto s = std::get_if<std::string>(&p)) {
        texts[i] = *s;
      }
      values[i] = std::holds_alternative<std::monostate>(p) ? nullptr : texts[i].c_str();
    }
    // Prepares on first use on this connection (again after a reconnection, which forgets them).
    auto send = [&] {
      auto it = prepared_.find(key);
      if (it == prepared_.end()) {
        std::string name = "s" + std::to_string(prepared_.size() + 1);
        PQclear(exchange(sql, [&] { return PQsendPrepare(conn_, name.c_str(), key.c_str(), 0, nullptr); }));
        it = prepared_.emplace(key, std::move(name)).first;
      }
      return PQsendQueryPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0);
    };
    return exchange_with_reconnect(sql, send);
  }

  std::string url_;
  PGconn* conn_ = nullptr;
  bool in_transaction_ = false;
  std::optional<Clock::time_point> limited_until_;  // set_wait_limit's deadline
  std::unordered_map<std::string, std::string> prepared_;
};

class PgDatabase final : public Database {
 public:
  explicit PgDatabase(std::string url) : url_(std::move(url)) {}
  Backend backend() const override { return Backend::postgres; }

 protected:
  std::unique_ptr<Connection> connect() override { return std::make_unique<PgConnection>(url_); }

 private:
  std::string url_;
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& url) { return std::make_unique<PgDatabase>(url); }

}  // namespace zk::db

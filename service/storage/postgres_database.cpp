// PostgreSQL backend over libpq: statements prepared once per connection, text parameters, typed result cells.
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstring>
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
  if (s == "23505") return DbError(DbError::Kind::unique_violation, msg);
  if (s == "23503") return DbError(DbError::Kind::foreign_key, msg);
  if (s == "40001" || s == "40P01" || s == "55P03") return DbError(DbError::Kind::retryable, msg);
  return DbError(DbError::Kind::other, msg);
}

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

class PgConnection final : public Connection {
 public:
  explicit PgConnection(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbError(DbError::Kind::other, "cannot connect to PostgreSQL: " + msg);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    execute_script("SET client_min_messages = warning");
  }
  ~PgConnection() override { PQfinish(conn_); }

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
    PGresult* res = PQexec(conn_, text.c_str());
    ResultGuard guard{res};
    auto st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw error_from(res, conn_, sql);
  }

  void begin_write() override {
    ensure_connected();
    execute_script("BEGIN");
  }
  void begin_read() override {
    ensure_connected();
    execute_script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }
  void commit() override { execute_script("COMMIT"); }
  void rollback() override {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) execute_script("ROLLBACK");
  }
  Backend backend() const override { return Backend::postgres; }

 private:
  void ensure_connected() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    prepared_.clear();
    if (PQstatus(conn_) != CONNECTION_OK)
      throw DbError(DbError::Kind::other, std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn_));
  }

  PGresult* run(std::string_view sql, const Params& params) {
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) ensure_connected();
    std::string key(sql);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
      std::string name = "s" + std::to_string(prepared_.size() + 1);
      PGresult* prep = PQprepare(conn_, name.c_str(), key.c_str(), 0, nullptr);
      ResultGuard guard{prep};
      if (PQresultStatus(prep) != PGRES_COMMAND_OK) throw error_from(prep, conn_, sql);
      it = prepared_.emplace(std::move(key), std::move(name)).first;
    }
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
    PGresult* res =
        PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    auto st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      auto err = error_from(res, conn_, sql);
      PQclear(res);
      throw err;
    }
    return res;
  }

  PGconn* conn_ = nullptr;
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

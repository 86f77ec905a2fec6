#include "service/storage/database.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unordered_map>

namespace zk::db {

bool Row::is_null(size_t i) const { return std::holds_alternative<std::monostate>(cells_.at(i)); }

std::string Row::text(size_t i) const {
  const auto& c = cells_.at(i);
  if (auto s = std::get_if<std::string>(&c)) return *s;
  if (auto n = std::get_if<std::int64_t>(&c)) return std::to_string(*n);
  if (auto d = std::get_if<double>(&c)) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, p);
  }
  return "";
}

std::int64_t Row::i64(size_t i) const {
  const auto& c = cells_.at(i);
  if (auto n = std::get_if<std::int64_t>(&c)) return *n;
  if (auto d = std::get_if<double>(&c)) return static_cast<std::int64_t>(*d);
  if (auto s = std::get_if<std::string>(&c)) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
    if (ec == std::errc() && p == s->data() + s->size()) return v;
    return static_cast<std::int64_t>(std::strtod(s->c_str(), nullptr));
  }
  return 0;
}

double Row::f64(size_t i) const {
  const auto& c = cells_.at(i);
  if (auto d = std::get_if<double>(&c)) return *d;
  if (auto n = std::get_if<std::int64_t>(&c)) return static_cast<double>(*n);
  if (auto s = std::get_if<std::string>(&c)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::optional<std::string> Row::opt_text(size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

std::optional<double> Row::opt_f64(size_t i) const {
  if (is_null(i)) return std::nullopt;
  return f64(i);
}

std::uint64_t Database::next_id() {
  static std::atomic<std::uint64_t> counter{1};
  return counter++;
}

Connection& Database::conn() {
  // One connection per thread and database; HTTP workers live as long as the server.
  thread_local std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
  auto& slot = connections[id_];
  if (!slot) slot = connect();
  return *slot;
}

void write_tx(Database& db, const std::function<void(Connection&)>& fn, bool retry_unique) {
  auto& c = db.conn();
  for (int attempt = 0;; ++attempt) {
    c.begin_write();
    try {
      fn(c);
      c.commit();
      return;
    } catch (const DbError& e) {
      try {
        c.rollback();
      } catch (...) {
      }
      bool retry = e.kind() == DbError::Kind::retryable ||
                   (retry_unique && e.kind() == DbError::Kind::unique_violation);
      if (!retry || attempt >= 20) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt * 2));
    } catch (...) {
      try {
        c.rollback();
      } catch (...) {
      }
      throw;
    }
  }
}

void read_tx(Database& db, const std::function<void(Connection&)>& fn) {
  auto& c = db.conn();
  c.begin_read();
  try {
    fn(c);
    c.commit();
  } catch (...) {
    try {
      c.rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace zk::db

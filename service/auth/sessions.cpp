#include "service/auth/sessions.h"

#include "common/text/ascii_text.h"
#include "service/auth/passwords.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"

#include <sodium.h>

#include <mutex>
#include <unordered_map>

namespace zk::service::sessions {

using db::v;

const char* const UserRow::kColumns = "u.id, u.restaurant_id, u.name, u.email, u.role, u.created_at, u.updated_at";
UserRow UserRow::read(db::Cells& c) {
  UserRow u;
  u.id = c.text();
  u.restaurant_id = c.opt_text();
  u.name = c.text();
  u.email = c.text();
  // Only these roles are ever stored; anything else gets the least rights.
  u.role = parse_role(c.text()).value_or(Role::staff);
  u.created_at = c.i64();
  u.updated_at = c.i64();
  return u;
}
UserRow UserRow::from_row(const db::Row& r) {
  db::Cells c(r);
  return read(c);
}

json user_json(const UserRow& u) {
  json j{{"id", u.id},
         {"name", u.name},
         {"email", u.email},
         {"role", to_text(u.role)},
         {"createdAt", iso_utc(u.created_at)},
         {"updatedAt", iso_utc(u.updated_at)}};
  if (u.restaurant_id) j["restaurantId"] = *u.restaurant_id;
  return j;
}

std::optional<Principal> resolve(AppContext& app, const std::string& header) {
  static const std::string kBearer = "Bearer ";
  if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0) return std::nullopt;
  std::string token = trim_copy(header.substr(kBearer.size()));
  if (token.empty() || token.size() > 256) return std::nullopt;
  std::string hash = token_hash(token);
  auto rows = app.db.conn().query(
      "SELECT u.id, u.name, u.email, u.role, u.restaurant_id, s.expires_at FROM sessions s "
      "JOIN users u ON u.id = s.user_id WHERE s.token_hash = $1",
      {v(hash)});
  if (rows.empty()) return std::nullopt;
  db::Cells c(rows[0]);
  Principal p;
  p.user_id = c.text();
  p.name = c.text();
  p.email = c.text();
  // Only these roles are ever stored; anything else gets the least rights.
  p.role = parse_role(c.text()).value_or(Role::staff);
  p.restaurant_id = c.opt_text();
  if (c.i64() <= now_ms()) return std::nullopt;  // expired
  p.token_hash = hash;
  return p;
}

std::string issue(db::Connection& c, const AppContext& app, const std::string& user_id) {
  std::string token = new_token();
  std::int64_t now = now_ms();
  c.execute("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
            {v(token_hash(token)), v(user_id), v(now), v(now + app.settings.token_ttl_days * kMsPerDay)});
  // Expired sessions of this user are of no further use.
  c.execute("DELETE FROM sessions WHERE user_id = $1 AND expires_at <= $2", {v(user_id), v(now)});
  return token;
}

void revoke_all(db::Connection& c, const std::string& user_id, const std::string& except_hash) {
  c.execute("DELETE FROM sessions WHERE user_id = $1 AND token_hash <> $2", {v(user_id), v(except_hash)});
}

namespace {

struct Count {
  std::int64_t attempts = 0;
  std::int64_t window_start = 0;
};

// Counts one attempt under `key` in the current window and answers the count, atomically on both backends
// (the row is locked by the upsert).
Count count_attempt(db::Connection& c, const std::string& key, std::int64_t now) {
  auto rows = c.query(
      "INSERT INTO login_throttle (key, window_start, attempts) VALUES ($1, $2, 1) "
      "ON CONFLICT (key) DO UPDATE SET "
      "attempts = CASE WHEN login_throttle.window_start <= $3 THEN 1 ELSE login_throttle.attempts + 1 END, "
      "window_start = CASE WHEN login_throttle.window_start <= $3 THEN $2 ELSE login_throttle.window_start END "
      "RETURNING attempts, window_start",
      {v(key), v(now), v(now - kFailureWindowMs)});
  if (rows.empty()) return {};
  return {rows[0].i64(0), rows[0].i64(1)};
}

// Client addresses this process has seen over their limit, with the end of their window: later attempts from
// them are refused from memory, without a database write (a flood from a throttled address costs almost
// nothing). Per-account counts are always read from the database, which stays the one record.
class BlockedKeys {
 public:
  bool blocked(const std::string& key, std::int64_t now) {
    std::lock_guard<std::mutex> g(m_);
    auto it = until_.find(key);
    if (it == until_.end()) return false;
    if (it->second > now) return true;
    until_.erase(it);
    return false;
  }
  void block(const std::string& key, std::int64_t until) {
    std::lock_guard<std::mutex> g(m_);
    if (until_.size() >= 100000) until_.clear();  // a bound on memory; the database still counts
    until_[key] = until;
  }

 private:
  std::mutex m_;
  std::unordered_map<std::string, std::int64_t> until_;
};

BlockedKeys& blocked_keys() {
  static BlockedKeys keys;
  return keys;
}

void give_back(db::Connection& c, const std::string& key) {
  c.execute("UPDATE login_throttle SET attempts = attempts - 1 WHERE key = $1 AND attempts > 0", {v(key)});
}

ApiError throttled() { return ApiError(429, "Too many failed sign-in attempts. Please try again later."); }

}  // namespace

void screen_sign_in(const std::string& client_address) {
  if (blocked_keys().blocked("a " + client_address, now_ms())) throw throttled();
  if (!hashing_has_room()) throw ApiError(429, HashingBusy().what());
}

json login(AppContext& app, const std::string& email, const std::string& password, const std::string& client_address) {
  const std::string key = normalize_email(email);
  const std::string address_key = "a " + client_address;
  const std::string account_key = "u " + client_address + " " + key;
  const std::int64_t now = now_ms();
  auto& blocked = blocked_keys();
  if (blocked.blocked(address_key, now)) throw throttled();
  // A full hashing queue refuses before anything is counted.
  if (!hashing_has_room()) throw ApiError(429, HashingBusy().what());
  Count by_address, by_account;
  db::write_tx(app.db, [&](db::Connection& tx) {
    by_address = count_attempt(tx, address_key, now);
    by_account = count_attempt(tx, account_key, now);
    // Now and then, forget the windows that have ended.
    if (randombytes_uniform(64) == 0)
      tx.execute("DELETE FROM login_throttle WHERE window_start <= $1", {v(now - kFailureWindowMs)});
  });
  if (by_address.attempts > kMaxFailuresPerAddress)
    blocked.block(address_key, by_address.window_start + kFailureWindowMs);
  if (by_address.attempts > kMaxFailuresPerAddress || by_account.attempts > kMaxFailuresPerAccount) throw throttled();

  auto rows = app.db.conn().query(
      std::string("SELECT ") + UserRow::kColumns + ", u.password_hash FROM users u WHERE u.email_key = $1", {v(key)});
  std::optional<UserRow> user;
  std::string password_hash;
  if (!rows.empty()) {
    db::Cells cells(rows[0]);
    user = UserRow::read(cells);
    password_hash = cells.text();
  }
  bool ok = false;
  try {
    if (!user)
      verify_password_decoy(password);
    else
      ok = verify_password(password, password_hash);
  } catch (const HashingBusy&) {
    // Not checked, so not a failure.
    db::write_tx(app.db, [&](db::Connection& tx) {
      give_back(tx, address_key);
      give_back(tx, account_key);
    });
    throw ApiError(429, HashingBusy().what());
  }
  if (!ok) throw unauthorized("Invalid email or password");
  std::string token;
  db::write_tx(app.db, [&](db::Connection& tx) {
    token = issue(tx, app, user->id);
    give_back(tx, address_key);
    tx.execute("DELETE FROM login_throttle WHERE key = $1", {v(account_key)});
  });
  return json{{"user", user_json(*user)},
              {"access_token", token},
              {"token_type", "Bearer"},
              {"expires_in", static_cast<std::int64_t>(app.settings.token_ttl_days) * 86400}};
}

}  // namespace zk::service::sessions

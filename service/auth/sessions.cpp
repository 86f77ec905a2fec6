#include "service/auth/sessions.h"

#include "service/auth/passwords.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"

namespace zk::service::sessions {

using db::v;

const char* const kUserColumns = "u.id, u.restaurant_id, u.name, u.email, u.role, u.created_at, u.updated_at";

json user_json(const db::Row& r, size_t f) {
  json u{{"id", r.text(f)},        {"name", r.text(f + 2)},
         {"email", r.text(f + 3)}, {"role", r.text(f + 4)},
         {"createdAt", iso_utc(r.i64(f + 5))}, {"updatedAt", iso_utc(r.i64(f + 6))}};
  if (!r.is_null(f + 1)) u["restaurantId"] = r.text(f + 1);
  return u;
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
  const auto& r = rows[0];
  if (r.i64(5) <= now_ms()) return std::nullopt;
  Principal p;
  p.user_id = r.text(0);
  p.name = r.text(1);
  p.email = r.text(2);
  p.role = r.text(3);
  p.restaurant_id = r.opt_text(4);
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

json login(AppContext& app, const std::string& email, const std::string& password) {
  const std::string key = normalize_email(email);
  const std::int64_t now = now_ms();
  auto& c = app.db.conn();
  auto failures = c.query("SELECT COUNT(*) FROM login_failures WHERE email_key = $1 AND at > $2",
                          {v(key), v(now - kFailureWindowMs)});
  if (!failures.empty() && failures[0].i64(0) >= kMaxFailures)
    throw ApiError(429, "Too many failed sign-in attempts. Please try again later.");

  auto rows = c.query(std::string("SELECT ") + kUserColumns + ", u.password_hash FROM users u WHERE u.email_key = $1",
                      {v(key)});
  bool ok = false;
  if (rows.empty())
    verify_password_decoy(password);
  else
    ok = verify_password(password, rows[0].text(7));
  if (!ok) {
    db::write_tx(app.db, [&](db::Connection& tx) {
      tx.execute("INSERT INTO login_failures (email_key, at) VALUES ($1, $2)", {v(key), v(now)});
      tx.execute("DELETE FROM login_failures WHERE email_key = $1 AND at <= $2", {v(key), v(now - kFailureWindowMs)});
    });
    throw unauthorized("Invalid email or password");
  }
  std::string token;
  db::write_tx(app.db, [&](db::Connection& tx) { token = issue(tx, app, rows[0].text(0)); });
  return json{{"user", user_json(rows[0])},
              {"access_token", token},
              {"token_type", "Bearer"},
              {"expires_in", static_cast<std::int64_t>(app.settings.token_ttl_days) * 86400}};
}

}  // namespace zk::service::sessions

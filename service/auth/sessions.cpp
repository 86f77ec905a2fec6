#include "service/auth/sessions.h"

#include "common/text/ascii_text.h"
#include "service/auth/client_group.h"
#include "service/auth/passwords.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"

#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <functional>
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
  c.execute("UPDATE users SET last_signed_in_at = $2 WHERE id = $1", {v(user_id), v(now)});
  // Expired sessions of this user are of no further use, and past kMaxSessionsPerUser the oldest end: a
  // script signing in again and again cannot grow the table without bound.
  c.execute("DELETE FROM sessions WHERE user_id = $1 AND expires_at <= $2", {v(user_id), v(now)});
  c.execute(
      "DELETE FROM sessions WHERE user_id = $1 AND token_hash <> $2 AND token_hash NOT IN ("
      "SELECT token_hash FROM sessions WHERE user_id = $1 AND token_hash <> $2 ORDER BY created_at DESC, token_hash "
      "LIMIT $3)",
      {v(user_id), v(token_hash(token)), v(static_cast<std::int64_t>(kMaxSessionsPerUser - 1))});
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

// Counts one attempt under `key` in the current window of `window_ms` and answers the count, atomically on both
// backends (the row is locked by the upsert). A window that starts in the future began before the clock was
// stepped back: it is over, as no window may last longer than its length.
Count count_attempt(db::Connection& c, const std::string& key, std::int64_t now, std::int64_t window_ms) {
  auto rows = c.query(
      "INSERT INTO login_throttle (key, window_start, attempts) VALUES ($1, $2, 1) "
      "ON CONFLICT (key) DO UPDATE SET "
      "attempts = CASE WHEN login_throttle.window_start <= $3 OR login_throttle.window_start > $2 THEN 1 "
      "ELSE login_throttle.attempts + 1 END, "
      "window_start = CASE WHEN login_throttle.window_start <= $3 OR login_throttle.window_start > $2 THEN $2 "
      "ELSE login_throttle.window_start END "
      "RETURNING attempts, window_start",
      {v(key), v(now), v(now - window_ms)});
  if (rows.empty()) return {};
  return {rows[0].i64(0), rows[0].i64(1)};
}

// The count under `key` in its current window (0 when the window has ended, or starts in the future: it began
// before the clock was stepped back).
Count current_count(db::Connection& c, const std::string& key, std::int64_t now, std::int64_t window_ms) {
  auto rows = c.query("SELECT attempts, window_start FROM login_throttle WHERE key = $1", {v(key)});
  if (rows.empty() || rows[0].i64(1) <= now - window_ms || rows[0].i64(1) > now) return {};
  return {rows[0].i64(0), rows[0].i64(1)};
}

void give_back(db::Connection& c, const std::string& key) {
  c.execute("UPDATE login_throttle SET attempts = attempts - 1 WHERE key = $1 AND attempts > 0", {v(key)});
}

// Client groups this process has seen over their limit, with the end of their window: later attempts from
// them are refused from memory, without a database write (a flood from a throttled group costs almost
// nothing). Per-account counts are always read from the database, which stays the one record.
class BlockedKeys {
 public:
  bool blocked(const std::string& key, std::int64_t now) {
    std::lock_guard<std::mutex> g(m_);
    auto it = until_.find(key);
    if (it == until_.end()) return false;
    // An end more than a window away was set before the clock was stepped back.
    if (it->second > now && it->second <= now + kFailureWindowMs) return true;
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

ApiError throttled() { return ApiError(429, "Too many failed sign-in attempts. Please try again later."); }
ApiError crowded() { return ApiError(429, HashingBusy().what()); }

// A group whose checks under way already fill its allowance (or the hashing queue) is answered from memory for
// this long, by the route's delayed refusal: a crowd cannot spin on immediate 429s, each a database write.
constexpr std::int64_t kCrowdedGroupMs = 1000;
std::string crowded_key(const std::string& group) { return "c " + group; }

// Attempts whose password is being checked hold a place under "p " + their key, so that parallel attempts
// cannot pass a limit together. Such a place lives at most this long (a process that died mid-check frees
// its places by then).
constexpr std::int64_t kPendingWindowMs = 60 * 1000;
// How long an attempt waits for parallel attempts of its account to be decided before it is refused.
constexpr auto kCrowdWait = std::chrono::seconds(10);
// At most this many attempts of this process wait at once; past it a crowded attempt is refused at once.
constexpr int kMaxCrowdWaiters = 16;

// Wakes the attempts waiting for a decision whenever one is decided here.
struct Decisions {
  std::mutex m;
  std::condition_variable decided;
  int waiters = 0;
};
Decisions& decisions() {
  static Decisions d;
  return d;
}

// The sign-in counts of one attempt: failed attempts per client group and per (group, account) in the
// failure window, and the attempts of each being checked right now.
struct AttemptKeys {
  std::string group, address, account;
  std::string pending_address() const { return "p " + address; }
  std::string pending_account() const { return "p " + account; }
};

enum class Reservation { held, refused, crowded_address, crowded_account };

// Takes a place for one check when the failures and the checks under way leave room for it.
Reservation reserve(AppContext& app, const AttemptKeys& keys, std::int64_t now) {
  Reservation out = Reservation::held;
  Count failed_address, failed_account;
  db::write_tx(app.db, [&](db::Connection& tx) {
    // The places first: their rows stay locked to the end, so the failures read next include those of every
    // check that gave its place back before (PostgreSQL reads what was committed when each statement began).
    auto checking_address = count_attempt(tx, keys.pending_address(), now, kPendingWindowMs);
    auto checking_account = count_attempt(tx, keys.pending_account(), now, kPendingWindowMs);
    failed_address = current_count(tx, keys.address, now, kFailureWindowMs);
    failed_account = current_count(tx, keys.account, now, kFailureWindowMs);
    if (failed_address.attempts >= kMaxFailuresPerAddress || failed_account.attempts >= kMaxFailuresPerAccount)
      out = Reservation::refused;
    else if (failed_address.attempts + checking_address.attempts > kMaxFailuresPerAddress)
      out = Reservation::crowded_address;
    else if (failed_account.attempts + checking_account.attempts > kMaxFailuresPerAccount)
      out = Reservation::crowded_account;
    else
      out = Reservation::held;
    if (out != Reservation::held) {
      give_back(tx, keys.pending_address());
      give_back(tx, keys.pending_account());
    }
    // Now and then, forget the windows that have ended.
    if (randombytes_uniform(64) == 0)
      tx.execute("DELETE FROM login_throttle WHERE window_start <= $1", {v(now - kFailureWindowMs)});
  });
  if (failed_address.attempts >= kMaxFailuresPerAddress)
    blocked_keys().block(keys.address, failed_address.window_start + kFailureWindowMs);
  return out;
}

// Records how a check ended and frees its place: a failure counts, a success clears the account's failures,
// an attempt that was never decided (the hashing queue was full, an error) leaves nothing behind.
enum class Outcome { failed, succeeded, undecided };
void settle(AppContext& app, const AttemptKeys& keys, Outcome outcome,
            const std::function<void(db::Connection&)>& more) {
  const std::int64_t now = now_ms();
  Count failed_address;
  db::write_tx(app.db, [&](db::Connection& tx) {
    give_back(tx, keys.pending_address());
    give_back(tx, keys.pending_account());
    if (outcome == Outcome::failed) {
      failed_address = count_attempt(tx, keys.address, now, kFailureWindowMs);
      count_attempt(tx, keys.account, now, kFailureWindowMs);
    } else if (outcome == Outcome::succeeded) {
      tx.execute("DELETE FROM login_throttle WHERE key = $1", {v(keys.account)});
    }
    if (more) more(tx);
  });
  if (failed_address.attempts >= kMaxFailuresPerAddress)
    blocked_keys().block(keys.address, failed_address.window_start + kFailureWindowMs);
  auto& d = decisions();
  { std::lock_guard<std::mutex> g(d.m); }
  d.decided.notify_all();
}

// Waits for a place to check the password: refused (429) when the failures have reached a limit, or when the
// checks under way keep the place taken (from the whole group at once, or for longer than kCrowdWait).
void wait_for_place(AppContext& app, const AttemptKeys& keys) {
  auto& d = decisions();
  const auto deadline = std::chrono::steady_clock::now() + kCrowdWait;
  bool waiting = false;
  auto stop_waiting = [&] {
    if (!waiting) return;
    std::lock_guard<std::mutex> g(d.m);
    --d.waiters;
    waiting = false;
  };
  for (;;) {
    Reservation r;
    try {
      r = reserve(app, keys, now_ms());
    } catch (...) {
      stop_waiting();
      throw;
    }
    if (r == Reservation::held) return stop_waiting();
    if (r == Reservation::refused) {
      stop_waiting();
      throw throttled();
    }
    std::unique_lock<std::mutex> lock(d.m);
    // A crowd from one group is answered at once; only parallel attempts on one account (a terminal that
    // signs in on several windows at once) wait for the ones before them.
    if (r == Reservation::crowded_address) blocked_keys().block(crowded_key(keys.group), now_ms() + kCrowdedGroupMs);
    if (r == Reservation::crowded_address || std::chrono::steady_clock::now() >= deadline ||
        (!waiting && d.waiters >= kMaxCrowdWaiters)) {
      if (waiting) --d.waiters;
      throw crowded();
    }
    if (!waiting) ++d.waiters;
    waiting = true;
    // Decisions of other instances are not announced here: look again now and then.
    d.decided.wait_for(lock, std::chrono::milliseconds(100));
  }
}

}  // namespace

void screen_sign_in(const std::string& client_address) {
  const std::string group = client_group(client_address);
  if (blocked_keys().blocked("a " + group, now_ms())) throw throttled();
  if (blocked_keys().blocked(crowded_key(group), now_ms()) || !hashing_has_room(group)) throw crowded();
}

json login(AppContext& app, const std::string& email, const std::string& password, const std::string& client_address) {
  const std::string key = normalize_email(email);
  const std::string group = client_group(client_address);
  const AttemptKeys keys{group, "a " + group, "u " + group + " " + key};
  if (blocked_keys().blocked(keys.address, now_ms())) throw throttled();
  // A full hashing queue refuses before anything is counted.
  if (!hashing_has_room(group)) throw crowded();
  wait_for_place(app, keys);

  std::optional<UserRow> user;
  bool ok = false;
  try {
    auto rows = app.db.conn().query(
        std::string("SELECT ") + UserRow::kColumns + ", u.password_hash FROM users u WHERE u.email_key = $1", {v(key)});
    std::string password_hash;
    if (!rows.empty()) {
      db::Cells cells(rows[0]);
      user = UserRow::read(cells);
      password_hash = cells.text();
    }
    if (!user)
      verify_password_decoy(password, group);
    else
      ok = verify_password(password, password_hash, group);
  } catch (const HashingBusy&) {
    settle(app, keys, Outcome::undecided, {});  // not checked, so not a failure
    blocked_keys().block(crowded_key(group), now_ms() + kCrowdedGroupMs);
    throw crowded();
  } catch (...) {
    settle(app, keys, Outcome::undecided, {});
    throw;
  }
  if (!ok) {
    settle(app, keys, Outcome::failed, {});
    throw unauthorized("Invalid email or password");
  }
  std::string token;
  settle(app, keys, Outcome::succeeded, [&](db::Connection& tx) { token = issue(tx, app, user->id); });
  return json{{"user", user_json(*user)},
              {"access_token", token},
              {"token_type", "Bearer"},
              {"expires_in", static_cast<std::int64_t>(app.settings.token_ttl_days) * 86400}};
}

}  // namespace zk::service::sessions

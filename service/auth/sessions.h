// Sign-in sessions: bearer tokens stored only as hashes, with an expiry; the login throttle.
#pragma once

#include <optional>
#include <string>

#include "service/app_context.h"
#include "service/http/api.h"

namespace zk::service::sessions {

// Sign-in throttle, per 15 minutes: at most 10 failed attempts for one account from one client group (an IPv4
// address, an IPv6 /64), and at most 30 from one group over all accounts. Only failures count. An attempt
// holds a place while its password is checked, so parallel attempts cannot pass a limit together; a success
// or an attempt never checked frees its place. An account is never locked for other groups.
inline constexpr int kMaxFailuresPerAccount = 10;
inline constexpr int kMaxFailuresPerAddress = 30;
inline constexpr std::int64_t kFailureWindowMs = 15 * 60 * 1000;

// The caller behind an "Authorization: Bearer ..." header value, or nullopt (missing, unknown or expired).
std::optional<Principal> resolve(AppContext& app, const std::string& authorization_header);

// Sessions one user keeps at once; signing in past it ends the oldest.
inline constexpr int kMaxSessionsPerUser = 20;

// Issues a token for a user; answers the token (shown once to the caller).
std::string issue(db::Connection& c, const AppContext& app, const std::string& user_id);

// Ends every session of a user, except the one whose hash is given.
void revoke_all(db::Connection& c, const std::string& user_id, const std::string& except_hash = "");

// What the sign-in route checks from the request head alone (a group over its limit, no room in the hashing
// queue): ApiError 429, else nothing.
void screen_sign_in(const std::string& client_address);

// Signs in: {user, access_token} or ApiError 401 / 429.
json login(AppContext& app, const std::string& email, const std::string& password, const std::string& client_address);

// A user account as read with its column list (alias u.); the password hash is never part of it.
struct UserRow {
  static const char* const kColumns;
  std::string id;
  std::optional<std::string> restaurant_id;  // none for the super-administrator
  std::string name, email;
  Role role = Role::staff;
  std::int64_t created_at = 0, updated_at = 0;
  // Reads kColumns from the cursor's position, leaving it after them.
  static UserRow read(db::Cells& cells);
  static UserRow from_row(const db::Row& r);
};

// User record as the protocol shows it.
json user_json(const UserRow& u);

}  // namespace zk::service::sessions

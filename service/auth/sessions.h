// Sign-in sessions: bearer tokens stored only as hashes, with an expiry; the login throttle.
#pragma once

#include <optional>
#include <string>

#include "service/app_context.h"
#include "service/http/api.h"

namespace zk::service::sessions {

inline constexpr int kMaxFailures = 10;
inline constexpr std::int64_t kFailureWindowMs = 15 * 60 * 1000;

// The caller behind an "Authorization: Bearer ..." header value, or nullopt (missing, unknown or expired).
std::optional<Principal> resolve(AppContext& app, const std::string& authorization_header);

// Issues a token for a user; answers the token (shown once to the caller).
std::string issue(db::Connection& c, const AppContext& app, const std::string& user_id);

// Ends every session of a user, except the one whose hash is given.
void revoke_all(db::Connection& c, const std::string& user_id, const std::string& except_hash = "");

// Signs in: {user, access_token} or ApiError 401 / 429.
json login(AppContext& app, const std::string& email, const std::string& password);

// User record as the protocol shows it.
json user_json(const db::Row& r, size_t first = 0);
// Column list matching user_json: id, restaurant_id, name, email, role, created_at, updated_at.
extern const char* const kUserColumns;

}  // namespace zk::service::sessions

/*
 * Finds a short code by testing numbered candidates against stored codes and existing logins, one
 * restaurant at a time, for a single claim or a backfill.
 */
#include "service/storage/short_codes.h"

#include "service/core/rules.h"

namespace zk::db {

std::string claim_short_code(Connection& c, const std::string& restaurant_id, const std::string& name) {
  const std::string base = zk::service::short_code_base(name);
  for (int n = 1;; ++n) {
    const std::string code = n == 1 ? base : base + std::to_string(n);
    // The restaurant's own row is left out, so a code it already holds does not block it.
    bool taken =
        !c.query("SELECT 1 FROM restaurants WHERE short_code = $1 AND id <> $2", {v(code), v(restaurant_id)}).empty();
    // Logins made before codes existed carry the name's letters: another restaurant's staff may hold them.
    taken = taken || !c.query(
                           "SELECT 1 FROM users WHERE email_key LIKE $1 AND (restaurant_id IS NULL OR "
                           "restaurant_id <> $2) LIMIT 1",
                           {v("%." + code + "@%"), v(restaurant_id)})
                          .empty();
    if (taken) continue;
    // Stored before the next claim runs, so a later restaurant with the same base finds it taken
    // and gets the next number.
    c.execute("UPDATE restaurants SET short_code = $2 WHERE id = $1", {v(restaurant_id), v(code)});
    return code;
  }
}

void claim_missing_short_codes(Connection& c) {
  // The id settles equal creation times, keeping the order fixed.
  for (const auto& r : c.query("SELECT id, name FROM restaurants WHERE short_code IS NULL ORDER BY created_at, id"))
    claim_short_code(c, r.text(0), r.text(1));
}

}  // namespace zk::db

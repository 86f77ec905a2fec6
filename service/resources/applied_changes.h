// Keyed order changes. A client names each change with a key; per restaurant the service keeps the request the
// key was first used for and the answer it got, written in the change's own transaction, so that a repeat (a
// retry after a lost answer) answers the same and changes nothing. Refused changes are rolled back with their
// claim: their retry is judged again. Keys are kept for a week.
#pragma once

#include <optional>
#include <string>

#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service::applied_changes {

inline constexpr std::int64_t kKeptMs = 7 * 86'400'000LL;

// The Idempotency-Key of a request; nullopt without one, 400 when it is not 1 to 64 letters, digits or '-'.
std::optional<std::string> key_of(const ApiRequest& req);

// A first answer as it was sent: status and JSON text (empty for 204).
struct Answer {
  int status = 200;
  std::string body;
};

// What a key had already done: its first answer, or (keys recorded before answers were kept) only its order.
struct Applied {
  std::string order_id;
  std::optional<Answer> answer;
};

// Claims `key` for `request` ("METHOD /path with the order id") inside the change's write transaction, before
// anything is read for the change: a concurrent duplicate waits here for this transaction and then finds the
// claim. nullopt: the key is new and the change goes ahead (then `record` its answer). 409 when the key was used
// for another request.
std::optional<Applied> claim(db::Connection& c, const std::string& restaurant_id, const std::string& key,
                             const std::string& request);
// Keeps the order and the answer of a claimed key (same transaction as the claim).
void record(db::Connection& c, const std::string& restaurant_id, const std::string& key, const std::string& order_id,
            const Answer& answer);

ApiResponse response(const Answer& answer);

// Deletes the keys older than a week; answers how many.
std::int64_t purge(db::Database& db, std::int64_t now);
// The same at most once an hour, called after keyed changes.
void purge_when_due(db::Database& db);

}  // namespace zk::service::applied_changes

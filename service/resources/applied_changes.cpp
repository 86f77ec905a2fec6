/*
 * Remembers keyed changes in the applied_changes table, so that a repeat can be answered from the
 * first run. key_of checks the header, claim inserts the key's row or reads the one already there,
 * and record completes that row with the answer, which response turns back into an ApiResponse.
 * record updates and never inserts, so it needs an earlier claim. An atomic shared by the
 * process's threads paces the purge.
 */
#include "service/resources/applied_changes.h"

#include <atomic>
#include <cctype>

#include "service/core/time_util.h"

namespace zk::service::applied_changes {

using db::v;

namespace {
constexpr std::int64_t kPurgeEveryMs = kMsPerHour;
std::atomic<std::int64_t> next_purge{0};
}  // namespace

std::optional<std::string> key_of(const ApiRequest& req) {
  if (!req.idempotency_key) return std::nullopt;
  const std::string& key = *req.idempotency_key;
  bool ok = !key.empty() && key.size() <= 64;
  // The unsigned char matters: std::isalnum is undefined for negative values other than EOF, which
  // a plain char can hold.
  for (unsigned char ch : key) ok = ok && (std::isalnum(ch) || ch == '-');
  if (!ok) throw bad_request("Idempotency-Key must be 1 to 64 letters, digits or '-'");
  return key;
}

std::optional<Applied> claim(db::Connection& c, const std::string& restaurant_id, const std::string& key,
                             const std::string& request) {
  // The insert is also the test for a new key: one changed row means this request owns it, none
  // means an earlier one does.
  auto claimed = c.execute(
      "INSERT INTO applied_changes (restaurant_id, change_id, order_id, at, request) VALUES ($1, $2, '', $3, $4) "
      "ON CONFLICT (restaurant_id, change_id) DO NOTHING",
      {v(restaurant_id), v(key), v(now_ms()), v(request)});
  if (claimed > 0) return std::nullopt;
  auto rows = c.query(
      "SELECT order_id, request, answer_status, answer FROM applied_changes WHERE restaurant_id = $1 AND "
      "change_id = $2",
      {v(restaurant_id), v(key)});
  // Purged between the insert and the read: nothing of it is left to repeat.
  if (rows.empty()) throw db::DbError(db::DbError::Kind::retryable, "change key purged during its claim");
  const auto& row = rows[0];
  // Keys from before requests were kept were placements only.
  const bool same = row.is_null(1) ? request.rfind("POST /orders ", 0) == 0 : row.text(1) == request;
  if (!same) throw conflict("This change id was already used for another change");
  Applied applied{row.text(0), std::nullopt};
  if (!row.is_null(2)) applied.answer = Answer{static_cast<int>(row.i64(2)), row.text(3)};
  return applied;
}

void record(db::Connection& c, const std::string& restaurant_id, const std::string& key, const std::string& order_id,
            const Answer& answer) {
  c.execute(
      "UPDATE applied_changes SET order_id = $3, answer_status = $4, answer = $5 WHERE restaurant_id = $1 AND "
      "change_id = $2",
      {v(restaurant_id), v(key), v(order_id), v(static_cast<std::int64_t>(answer.status)), v(answer.body)});
}

ApiResponse response(const Answer& answer) {
  if (answer.body.empty()) return ApiResponse{answer.status, std::nullopt, {}};
  return ApiResponse{answer.status, std::nullopt, answer.body};
}

std::int64_t purge(db::Database& db, std::int64_t now) {
  std::int64_t removed = 0;
  db::write_tx(db, [&](db::Connection& c) {
    removed = c.execute("DELETE FROM applied_changes WHERE at < $1", {v(now - kKeptMs)});
  });
  return removed;
}

void purge_when_due(db::Database& db) {
  const std::int64_t now = now_ms();
  std::int64_t due = next_purge.load();
  // next_purge starts at 0, so the first call purges. When threads arrive together the exchange
  // lets one through. The due time moves before the purge, so one that throws is not tried again
  // for an hour.
  if (now < due || !next_purge.compare_exchange_strong(due, now + kPurgeEveryMs)) return;
  purge(db, now);
}

}  // namespace zk::service::applied_changes

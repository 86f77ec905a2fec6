#include "service/api/readiness.h"

#include <iostream>

namespace zk::service {

namespace {

// How long the probe may wait for the database: a load balancer's probe must get its answer within a second.
constexpr auto kProbeLimit = std::chrono::milliseconds(800);
// The least free room that counts as having room again after writes failed for want of it.
constexpr std::uint64_t kRoomToBeReady = 1024 * 1024;

// Rewrites one row with itself: the smallest write that needs room on the disk.
void write_probe(db::Database& db) {
  db::write_tx(db, [](db::Connection& c) {
    c.execute(
        "UPDATE schema_migrations SET applied_at = applied_at "
        "WHERE version = (SELECT max(version) FROM schema_migrations)");
  });
}

struct WaitLimit {
  db::Connection& c;
  WaitLimit(db::Connection& conn, std::chrono::milliseconds limit) : c(conn) { c.set_wait_limit(limit); }
  ~WaitLimit() { c.set_wait_limit(std::chrono::milliseconds(0)); }
};

}  // namespace

ApiResponse readiness(db::Database& db, const std::filesystem::path& storage_folder) {
  std::string reason;
  try {
    auto& c = db.conn();
    WaitLimit limit(c, kProbeLimit);
    // A connection the server dropped is opened again, and the read sent once more, inside the limit.
    c.query("SELECT count(*) FROM schema_migrations");
    // While writes fail for want of space, the service is ready again once the disk has room and a write
    // succeeds (a one-row write alone may still fit where an order no longer does).
    if (db.writes_failing_on_space()) {
      try {
        if (!storage_folder.empty()) {
          std::error_code unknown;
          auto room = std::filesystem::space(storage_folder, unknown);
          if (!unknown && room.available < kRoomToBeReady)
            throw db::DbError(db::DbError::Kind::storage_full, std::to_string(room.available) + " bytes free");
        }
        write_probe(db);
      } catch (const db::DbError& e) {
        if (e.kind() != db::DbError::Kind::storage_full) throw;
        std::cerr << "zaykora-cloud: not ready: " << e.what() << std::endl;
        throw ApiError(503, "The service's storage is full").with("status", "unavailable");
      }
    }
    return ApiResponse::ok({{"status", "ready"}});
  } catch (const ApiError&) {
    throw;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  std::cerr << "zaykora-cloud: not ready: " << reason << std::endl;
  throw ApiError(503, "The database is not answering").with("status", "unavailable");
}

}  // namespace zk::service

#include "service/http/readiness.h"

#include <iostream>

namespace zk::service {

ApiResponse readiness(db::Database& db) {
  std::string reason;
  // A connection the database server dropped shows only when next used: the second try reconnects it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      db.conn().query("SELECT count(*) FROM schema_migrations");
      return ApiResponse::ok({{"status", "ready"}});
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  std::cerr << "zaykora-cloud: not ready: " << reason << std::endl;
  throw ApiError(503, "The database is not answering").with("status", "unavailable");
}

}  // namespace zk::service

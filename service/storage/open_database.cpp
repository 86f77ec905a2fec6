/*
 * Picks the backend by URL prefix: "sqlite:./a.db" opens the path "./a.db", PostgreSQL URLs are
 * passed on whole, others throw DbError.
 */
#include "service/storage/backends.h"

namespace zk::db {

std::unique_ptr<Database> Database::open(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) return open_sqlite(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return open_postgres(url);
  throw DbError(DbError::Kind::other, "unsupported database URL (use sqlite:PATH or postgresql://...)");
}

}  // namespace zk::db

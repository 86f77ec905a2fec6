// The two storage backends behind Database::open.
#pragma once

#include "service/storage/database.h"

namespace zk::db {
std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgres(const std::string& url);
}  // namespace zk::db

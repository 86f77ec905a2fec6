// Readiness for load balancers and service managers: the process is up (that is /health) and its database
// answers a query.
#pragma once

#include <filesystem>

#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service {

// 200 {"status":"ready"} when the database answers; otherwise throws ApiError 503 (the reason goes to the log,
// not to the caller: it names hosts and paths). Never waits on the database for more than a second. While
// writes fail for want of space it answers 503 until `storage_folder` (where the database's files are, when
// they are on this machine) has room again and a write succeeds.
ApiResponse readiness(db::Database& db, const std::filesystem::path& storage_folder = {});

}  // namespace zk::service

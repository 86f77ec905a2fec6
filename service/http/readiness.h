// Readiness for load balancers and service managers: the process is up (that is /health) and its database
// answers a query.
#pragma once

#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service {

// 200 {"status":"ready"} when the database answers; otherwise throws ApiError 503 (the reason goes to the log,
// not to the caller: it names hosts and paths).
ApiResponse readiness(db::Database& db);

}  // namespace zk::service

// The service's side of the HTTP boundary: bearer sessions, and the answers for database and hashing failures.
#pragma once

#include "service/app_context.h"
#include "service/http/api_boundary.h"

namespace zk::service {

std::optional<FailureAnswer> failure_answer(const std::exception& failure);

ApiBoundary api_boundary(AppContext& app);

}  // namespace zk::service

// What the HTTP transport asks of the layer above it: who is calling, and what a failure it does not know
// answers. The transport itself knows requests, limits and answers, never sessions, hashing or the database.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/http/api.h"

namespace zk::service {

struct FailureAnswer {
  int status = 500;
  std::string message;
  bool retry_later = false;  // answered with "Retry-After: 1"
  // The service, not the request, is at fault (a database that does not answer, a full disk): logged, and the
  // connection is closed when the request's body may still be unread.
  bool outage = false;
};

struct ApiBoundary {
  // The signed-in caller an Authorization header names, or nothing.
  std::function<std::optional<Principal>(const std::string& authorization)> authenticate;
  // The answer for a failure a handler threw; nothing: an internal error, logged and answered 500.
  std::function<std::optional<FailureAnswer>(const std::exception&)> answer_for;
};

}  // namespace zk::service

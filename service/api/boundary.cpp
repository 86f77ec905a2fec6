/*
 * Connects the HTTP boundary to this service: it supplies one function that resolves the
 * authorization text through sessions and one that turns known exceptions into statuses and
 * messages.
 */
#include "service/api/boundary.h"

#include "service/auth/passwords.h"
#include "service/auth/sessions.h"
#include "service/storage/database.h"

namespace zk::service {

// Tells failures apart by their dynamic type; an empty result means that this mapping has no
// answer for the exception.
std::optional<FailureAnswer> failure_answer(const std::exception& failure) {
  if (const auto* busy = dynamic_cast<const HashingBusy*>(&failure)) {
    return FailureAnswer{.status = 429, .message = busy->what(), .retry_later = true};
  }
  const auto* db_error = dynamic_cast<const db::DbError*>(&failure);
  if (!db_error) return std::nullopt;
  switch (db_error->kind()) {
    case db::DbError::Kind::unique_violation:
      return FailureAnswer{.status = 409, .message = "duplicate: a record with this key already exists"};
    case db::DbError::Kind::foreign_key:
      return FailureAnswer{.status = 409, .message = "foreign key constraint: a referenced record does not exist"};
    case db::DbError::Kind::retryable:
      return FailureAnswer{.status = 503, .message = "The database is busy; please retry"};
    // No fault of the request: the caller is told to retry (a load balancer may send it to another instance).
    case db::DbError::Kind::unavailable:
      // Unlike the retryable case, this one and storage_full also set retry_later and outage.
      return FailureAnswer{
          .status = 503, .message = "The database is not answering; please retry", .retry_later = true, .outage = true};
    case db::DbError::Kind::storage_full:
      return FailureAnswer{
          .status = 507, .message = "The service's storage is full", .retry_later = true, .outage = true};
    // Ends with no answer, just like an exception of an unrecognised type.
    case db::DbError::Kind::other:
      break;
  }
  return std::nullopt;
}

// The authenticate function holds a reference to app, so app must outlive the returned boundary.
ApiBoundary api_boundary(AppContext& app) {
  return ApiBoundary{
      .authenticate = [&app](const std::string& authorization) { return sessions::resolve(app, authorization); },
      .answer_for = failure_answer,
  };
}

}  // namespace zk::service

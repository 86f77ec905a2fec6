// What the service answers for each failure a handler can throw: the table the HTTP transport relies on.
#include <gtest/gtest.h>

#include <memory>

#include "service/api/boundary.h"
#include "service/auth/passwords.h"
#include "service/storage/database.h"

namespace zk::service {
namespace {

using Kind = db::DbError::Kind;

TEST(ApiBoundary, EachFailureHasItsAnswer) {
  struct Case {
    const char* name;
    // Held by base pointer so that one table can mix exception types; failure_answer therefore has
    // to tell them apart by their dynamic type.
    std::shared_ptr<std::exception> failure;
    std::optional<FailureAnswer> expected;  // nothing: an internal error (500, logged)
  };
  // Every database error carries the same "driver text", and no expected message contains it, so
  // the answer has to come from the kind alone.
  const auto db_error = [](Kind kind) { return std::make_shared<db::DbError>(kind, "driver text"); };
  // Rows that give only a status and a message expect the flags at their defaults. That is what
  // separates a busy database from one that is down, as both answer 503.
  const Case cases[] = {
      {"duplicate key", db_error(Kind::unique_violation),
       FailureAnswer{409, "duplicate: a record with this key already exists"}},
      {"missing reference", db_error(Kind::foreign_key),
       FailureAnswer{409, "foreign key constraint: a referenced record does not exist"}},
      {"busy database", db_error(Kind::retryable), FailureAnswer{503, "The database is busy; please retry"}},
      {"database down", db_error(Kind::unavailable),
       FailureAnswer{503, "The database is not answering; please retry", true, true}},
      {"disk full", db_error(Kind::storage_full), FailureAnswer{507, "The service's storage is full", true, true}},
      {"other database error", db_error(Kind::other), std::nullopt},
      {"hashing queue full", std::make_shared<HashingBusy>(),
       FailureAnswer{429, "Too many sign-in attempts at once. Please try again shortly.", true, false}},
      {"anything else", std::make_shared<std::runtime_error>("boom"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = failure_answer(*c.failure);
    // Must come before the field checks: it stops the test on a mismatch, so c.expected holds a
    // value whenever answer does.
    ASSERT_EQ(answer.has_value(), c.expected.has_value());
    // Neither side has an answer here, as for "boom", so there is nothing more to compare.
    if (!answer) continue;
    EXPECT_EQ(answer->status, c.expected->status);
    EXPECT_EQ(answer->message, c.expected->message);
    EXPECT_EQ(answer->retry_later, c.expected->retry_later);
    EXPECT_EQ(answer->outage, c.expected->outage);
  }
}

}  // namespace
}  // namespace zk::service

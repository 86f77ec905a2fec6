/*
 * Checks a table of statuses against their phrases; statuses without one, whether unassigned like
 * 299 or outside the usual range like -1, give an empty text.
 */
#include "common/http_reason.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

TEST(HttpReason, StandardPhrasesAndNoneForUnknownStatuses) {
  const std::pair<int, std::string_view> cases[] = {
      {200, "OK"},
      {204, "No Content"},
      {404, "Not Found"},
      {409, "Conflict"},
      {413, "Payload Too Large"},
      {503, "Service Unavailable"},
      {0, ""},
      {299, ""},
      {999, ""},
      {-1, ""},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(http_reason_phrase(status), phrase) << status;
}

}  // namespace
}  // namespace zk

/*
 * Matches an origin against a list by exact text; "*" admits any non-empty origin.
 */
#include "service/http/cors.h"

namespace zk::service {

bool origin_allowed(const std::vector<std::string>& allowed, const std::string& origin) {
  if (origin.empty()) return false;
  for (const auto& a : allowed)
    if (a == "*" || a == origin) return true;
  return false;
}

}  // namespace zk::service

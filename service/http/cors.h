// Cross-origin rules: which page origins may call the API from a browser.
#pragma once

#include <string>
#include <vector>

namespace zk::service {

bool origin_allowed(const std::vector<std::string>& allowed, const std::string& origin);

inline constexpr const char* kCorsAllowMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
inline constexpr const char* kCorsAllowHeaders = "Authorization, Content-Type, Idempotency-Key";

}  // namespace zk::service

// The updater's HTTP client on WinHTTP, the system's own (TLS through the system's certificate store).
#pragma once

#include <chrono>

#include "host/updater/http_client.h"

namespace zk {

class WinHttpClient : public updater::HttpClient {
 public:
  // A connection, request or body that makes no progress for this long ends the transfer.
  static constexpr std::chrono::seconds kDefaultStallTimeout{30};
  explicit WinHttpClient(std::chrono::seconds stall_timeout = kDefaultStallTimeout) : stall_timeout_(stall_timeout) {}

  Result<void> get(const updater::HttpRequest& request,
                   const std::function<bool(const updater::HttpResponseHead&)>& on_head,
                   const std::function<bool(std::string_view)>& on_chunk) override;

 private:
  std::chrono::seconds stall_timeout_;
};

// `location` (a redirect's Location header) made absolute against `base`.
std::string resolve_location(const std::string& base, const std::string& location);

}  // namespace zk

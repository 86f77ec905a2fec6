// The updater's HTTP client on libcurl.
#pragma once

#include <chrono>

#include "host/updater/http_client.h"

namespace zk {

class CurlHttpClient : public updater::HttpClient {
 public:
  // A connection, request or body that makes no progress for this long ends the transfer.
  static constexpr std::chrono::seconds kDefaultStallTimeout{30};

  explicit CurlHttpClient(std::chrono::seconds stall_timeout = kDefaultStallTimeout) : stall_timeout_(stall_timeout) {}

  Result<void> get(const updater::HttpRequest& request,
                   const std::function<bool(const updater::HttpResponseHead&)>& on_head,
                   const std::function<bool(std::string_view)>& on_chunk) override;

 private:
  std::chrono::seconds stall_timeout_;
};

}  // namespace zk

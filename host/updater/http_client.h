// The small HTTP client the updater needs: one GET, the final response's head, then its body in chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace zk::updater {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent as given, nothing added
  // Plain HTTP to loopback hosts is allowed (for this address and every redirect); only when the update
  // endpoint is itself on loopback.
  bool loopback_http_allowed = false;
};

struct HttpResponseHead {
  int status = 0;
  std::optional<std::uint64_t> content_length;  // none when absent or unreadable
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends a GET and follows redirects, each address obeying the loopback/HTTPS rule (check_transport). `on_head`
  // sees the final response's status and length before any body; answering false skips the body. `on_chunk` gets
  // every body chunk as it arrives; answering false ends the transfer there. A transfer that makes no progress
  // for the client's stall time fails. Succeeds also when a callback ended it; a failure is the description of
  // the transport failure.
  virtual Result<void> get(const HttpRequest& request, const std::function<bool(const HttpResponseHead&)>& on_head,
                           const std::function<bool(std::string_view)>& on_chunk) = 0;
};

}  // namespace zk::updater

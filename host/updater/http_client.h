// The small HTTP client the updater needs: one GET, the final response's head, then its body in chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::updater {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent as given, nothing added
};

struct HttpResponseHead {
  int status = 0;
  std::optional<std::uint64_t> content_length;  // none when absent or unreadable
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends a GET and follows redirects, each address obeying the loopback/HTTPS rule. `on_head` sees the final
  // response's status and length before any body; answering false skips the body. `on_chunk` gets every body
  // chunk as it arrives. Answers nothing on success, or the description of a transport failure.
  virtual std::optional<std::string> get(const HttpRequest& request,
                                         const std::function<bool(const HttpResponseHead&)>& on_head,
                                         const std::function<void(std::string_view)>& on_chunk) = 0;
};

}  // namespace zk::updater

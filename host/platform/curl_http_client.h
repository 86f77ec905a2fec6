// The updater's HTTP client on libcurl.
#pragma once

#include "host/updater/http_client.h"

namespace zk {

class CurlHttpClient : public updater::HttpClient {
 public:
  std::optional<std::string> get(const updater::HttpRequest& request,
                                 const std::function<bool(const updater::HttpResponseHead&)>& on_head,
                                 const std::function<void(std::string_view)>& on_chunk) override;
};

}  // namespace zk

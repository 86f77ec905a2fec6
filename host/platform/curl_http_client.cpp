#include "host/platform/curl_http_client.h"

#include <curl/curl.h>

#include <strings.h>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/updater/update_url.h"

namespace zk {
namespace {

constexpr int kMaxRedirects = 10;

// State of one transfer, shared with the libcurl callbacks.
struct Transfer {
  CURL* handle = nullptr;
  const std::function<bool(const updater::HttpResponseHead&)>* on_head = nullptr;
  const std::function<bool(std::string_view)>* on_chunk = nullptr;
  bool has_location = false;  // the current response carries a Location header
  bool head_delivered = false;
  bool redirecting = false;   // a 3xx with Location: its body is dropped and the next address is fetched
  bool body_refused = false;  // on_head declined the body; the transfer was stopped on purpose
  bool body_ended = false;    // on_chunk ended the transfer on purpose
};

long response_status(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Called once the final response's headers are in (at its first body byte, or at the end for an empty body).
void deliver_head(Transfer& t) {
  t.head_delivered = true;
  long status = response_status(t.handle);
  if (status >= 300 && status < 400 && t.has_location) {
    t.redirecting = true;
    return;
  }
  updater::HttpResponseHead head;
  head.status = static_cast<int>(status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    head.content_length = static_cast<std::uint64_t>(length);
  t.body_refused = !(*t.on_head)(head);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t len = size * count;
  std::string_view line(data, len);
  if (line.substr(0, 5) == "HTTP/") t.has_location = false;  // a new response (interim or final) begins
  if (len >= 9 && strncasecmp(data, "location:", 9) == 0) t.has_location = true;
  return len;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t len = size * count;
  if (!t.head_delivered) deliver_head(t);
  if (t.redirecting) return len;
  if (t.body_refused) return 0;  // stops the transfer
  if (!(*t.on_chunk)(std::string_view(data, len))) {
    t.body_ended = true;
    return 0;
  }
  return len;
}

}  // namespace

Result<void> CurlHttpClient::get(const updater::HttpRequest& request,
                                 const std::function<bool(const updater::HttpResponseHead&)>& on_head,
                                 const std::function<bool(std::string_view)>& on_chunk) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::string url = request.url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    ZK_TRY(updater::check_transport(url, hop == 0 ? "the request address" : "the redirect address",
                                    request.loopback_http_allowed));

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) return failure("network error: the HTTP client could not be created");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    for (const auto& [name, value] : request.headers) {
      std::string line = name + ": " + value;
      headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }

    Transfer t;
    t.handle = handle.get();
    t.on_head = &on_head;
    t.on_chunk = &on_chunk;
    char error[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, so every hop is checked
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // No progress for the stall time (connecting, waiting for the answer, or in the body) ends the transfer, so a
    // stalled server cannot hold a background worker for ever.
    const long stall_seconds = static_cast<long>(stall_timeout_.count());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, stall_seconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall_seconds);

    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_WRITE_ERROR && (t.body_refused || t.body_ended)) return {};
    if (rc == CURLE_OPERATION_TIMEDOUT)
      return failure("network error: the transfer made no progress for " + std::to_string(stall_seconds) + " s");
    if (rc != CURLE_OK) return failure("network error: " + std::string(error[0] ? error : curl_easy_strerror(rc)));
    if (!t.head_delivered) deliver_head(t);
    if (!t.redirecting) return {};

    char* next = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr)
      return failure("network error: a redirect without a usable address");
    url = next;
  }
  return failure("network error: too many redirects");
}

}  // namespace zk

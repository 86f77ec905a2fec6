/*
 * Performs an HTTP GET and streams the answer to the caller's callbacks, following redirects
 * itself. Each pass of the loop in get() checks the address, splits it, connects and sends. A
 * redirect with a Location is resolved against the current address and starts another pass; any
 * other response goes to on_head and then, piece by piece, to on_chunk. A callback that returns
 * false ends the transfer with success, so the caller has to remember that it stopped early.
 */
#include "host/platform/windows/winhttp_client.h"

#include <windows.h>

#include <winhttp.h>

#include <memory>

#include "host/platform/windows/win32_text.h"
#include "host/updater/update_url.h"

namespace zk {
namespace {

// Counts redirects, not requests: hops 0 to 10 make up to eleven requests, and an eleventh
// redirect fails.
constexpr int kMaxRedirects = 10;

struct InternetClose {
  void operator()(HINTERNET h) const { ::WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetClose>;

// WinHTTP's errors are described by its own module's message table.
std::string network_error(DWORD code) {
  std::string text;
  // GetModuleHandleW takes no reference, so there is nothing to free. If the module is not loaded
  // or has no text for the code, the system's description is used.
  if (HMODULE module = ::GetModuleHandleW(L"winhttp.dll")) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                         module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length > 0 && buffer) text = win32::utf8(std::wstring_view(buffer, length));
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  }
  if (text.empty()) text = win32::describe(code);
  return "network error: " + text;
}

std::string network_error_last(std::chrono::seconds stall) {
  // Read before anything else, since later calls may replace it.
  const DWORD code = ::GetLastError();
  if (code == ERROR_WINHTTP_TIMEOUT) {
    return "network error: the transfer made no progress for " + std::to_string(stall.count()) + " s";
  }
  return network_error(code);
}

std::wstring query_header(HINTERNET request, DWORD which) {
  // The first query has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, leaving
  // the needed size in bytes. Another result, such as a missing header, is answered as empty.
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // The second query sets the size without the terminator. For "/a" the first size is 6 bytes, the
  // second 4, which leaves 2 characters.
  value.resize(size / sizeof(wchar_t));
  return value;
}

}  // namespace

// Handles four forms of location. From a base path of /a/b?x=1, "c" gives /a/c and "/c" gives /c
// on the same host; "//i/c" keeps only the scheme, and a location with its own scheme is returned
// unchanged.
std::string resolve_location(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const auto scheme_end = base.find("://");
  if (scheme_end == std::string::npos) return location;
  if (location.rfind("//", 0) == 0) return base.substr(0, scheme_end + 1) + location;
  // The 3 skips "://", so the slash found is the one that starts the path.
  const auto path_start = base.find('/', scheme_end + 3);
  const std::string origin = path_start == std::string::npos ? base : base.substr(0, path_start);
  if (!location.empty() && location[0] == '/') return origin + location;
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  // The query is cut before the last slash is sought, as it may contain slashes itself: /a/b?p=x/y
  // must resolve within /a/.
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// A failure can still come after on_head and some chunks have been delivered, so received data is
// complete only when this succeeds and no callback stopped it.
Result<void> WinHttpClient::get(const updater::HttpRequest& request,
                                const std::function<bool(const updater::HttpResponseHead&)>& on_head,
                                const std::function<bool(std::string_view)>& on_chunk) {
  const Internet session(
      ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return failure(network_error(::GetLastError()));
  // WinHTTP takes milliseconds, so 30 s becomes 30000. The limit applies separately to resolving,
  // connecting, sending and receiving, not to the whole transfer; 0 would mean waiting without
  // limit.
  const int stall_ms = static_cast<int>(stall_timeout_.count() * 1000);
  ::WinHttpSetTimeouts(session.get(), stall_ms, stall_ms, stall_ms, stall_ms);

  std::string url = request.url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    // Runs on each pass before anything connects, so a redirect's target meets the same check as
    // the first address.
    ZK_TRY(updater::check_transport(url, hop == 0 ? "the request address" : "the redirect address",
                                    request.loopback_http_allowed));
    std::wstring wide_url = win32::wide(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for pointers into wide_url instead of copies. They
    // are not zero-terminated, hence the explicit lengths below, and wide_url must outlive them.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return failure(network_error(::GetLastError()));
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The query is split off as extra info and has to be joined again: "/a" and "?x=1" make
    // "/a?x=1".
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    const Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return failure(network_error(::GetLastError()));
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const Internet req(::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (!req) return failure(network_error(::GetLastError()));
    // Redirects are followed below, so that every address is checked.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    std::wstring headers;
    for (const auto& [name, value] : request.headers) headers += win32::wide(name + ": " + value + "\r\n");
    // A header length of -1 tells WinHTTP to measure the zero-terminated string itself.
    if (!::WinHttpSendRequest(req.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(req.get(), nullptr)) {
      return failure(network_error_last(stall_timeout_));
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    ::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    // A 3xx status without a Location is not followed; it reaches on_head like any other status.
    if (status >= 300 && status < 400) {
      const std::wstring location = query_header(req.get(), WINHTTP_QUERY_LOCATION);
      if (!location.empty()) {
        url = resolve_location(url, win32::utf8(location));
        continue;
      }
    }
    updater::HttpResponseHead head;
    head.status = static_cast<int>(status);
    const std::wstring length = query_header(req.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    // At most 19 digits are accepted, which fit in 64 bits, so std::stoull cannot throw. Otherwise
    // the length stays unset.
    if (!length.empty() && length.find_first_not_of(L"0123456789") == std::wstring::npos && length.size() < 20) {
      head.content_length = std::stoull(length);
    }
    if (!on_head(head)) return {};
    char buffer[65536];
    for (;;) {
      DWORD read = 0;
      if (!::WinHttpReadData(req.get(), buffer, sizeof buffer, &read)) {
        return failure(network_error_last(stall_timeout_));
      }
      // A successful read of 0 bytes marks the end of the body.
      if (read == 0) return {};
      // The view points into the buffer that the next read overwrites, so on_chunk must copy what
      // it wants to keep.
      if (!on_chunk(std::string_view(buffer, read))) return {};
    }
  }
  return failure("network error: too many redirects");
}

}  // namespace zk

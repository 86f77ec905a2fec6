/*
 * Builds the address of an update check and decides which addresses may be requested.
 * check_transport takes the URL apart with parse_http_url, accepts https for any host, and hands
 * the host of a plain http URL to is_loopback_host before it looks at the caller's flag. Parsing
 * works on the text alone; no name is resolved.
 */
#include "host/updater/update_url.h"

#include <algorithm>
#include <cctype>

#include "common/text/ascii_text.h"
#include "host/io/ip_address.h"

namespace zk::updater {
namespace {}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 non-negative, which isalnum and the kHex index both
  // need; "1.0+b" becomes "1.0%2Bb".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string fill_endpoint(std::string endpoint_template, std::string_view target, std::string_view arch,
                          std::string_view current_version) {
  // Braces in a version are encoded as %7B and %7D, so the later replacements cannot match inside
  // the inserted text.
  replace_all(endpoint_template, "{{current_version}}", percent_encode(current_version));
  replace_all(endpoint_template, "{{target}}", target);
  replace_all(endpoint_template, "{{arch}}", arch);
  return endpoint_template;
}

std::optional<UrlParts> parse_http_url(std::string_view url) {
  std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  UrlParts parts{ascii_lower(url.substr(0, colon)), {}};
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;

  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The path is already cut off, so what precedes the last @ is user information:
  // "localhost@other:80" leaves "other:80", not localhost.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  if (!authority.empty() && authority[0] == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    // After the closing bracket only a colon may follow, so "[::1]x" is refused.
    if (!after.empty() && after[0] != ':') return std::nullopt;
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty() || host.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  parts.host = ascii_lower(host);
  return parts;
}

bool is_loopback_host(std::string_view host) {
  std::string h = ascii_lower(host);
  if (h == "localhost") return true;
  return is_loopback_ip_literal(h);
}

bool is_loopback_url(std::string_view url) {
  auto parts = parse_http_url(url);
  return parts && is_loopback_host(parts->host);
}

Result<void> check_transport(std::string_view url, std::string_view what, bool loopback_http_allowed) {
  auto parts = parse_http_url(url);
  const std::string named = std::string(what) + " `" + std::string(url) + "`";
  if (!parts) return failure(named + " is an invalid URL: an absolute http(s) address is required");
  if (parts->scheme != "http") return {};
  // The host is tested before the flag, so an address outside loopback gets its own reason
  // whatever the flag says.
  if (!is_loopback_host(parts->host)) {
    return failure(named + " must use HTTPS: plain HTTP is allowed only to loopback addresses");
  }
  if (!loopback_http_allowed) {
    return failure(named +
                   " must use HTTPS: plain HTTP to a loopback address is allowed only when the update "
                   "endpoint is itself on loopback");
  }
  return {};
}

}  // namespace zk::updater

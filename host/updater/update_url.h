// Addresses used by the updater: the check URL and the transport rule every request obeys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zk::updater {

// Percent-encodes everything except the unreserved characters A-Z a-z 0-9 - . _ ~
std::string percent_encode(std::string_view text);

// The endpoint template below the cloud base URL; "{{target}}" and "{{current_version}}" are filled per check.
inline constexpr std::string_view kCheckPathTemplate = "/updater/check/{{target}}/{{current_version}}";

// Replaces "{{target}}", "{{arch}}" and "{{current_version}}" (percent-encoded) in an endpoint template.
std::string fill_endpoint(std::string endpoint_template, std::string_view target, std::string_view arch,
                          std::string_view current_version);

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 literals without brackets
};

// Splits an absolute http(s) URL; nothing when it is not one.
std::optional<UrlParts> parse_http_url(std::string_view url);

// 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_host(std::string_view host);

// True for an absolute http(s) URL whose host is loopback.
bool is_loopback_url(std::string_view url);

// Fails with the reason when a request to this address is refused: it must be an absolute http(s) URL, and
// plain HTTP is allowed only to a loopback host, and only when `loopback_http_allowed` (the update endpoint is
// itself on loopback). `what` names the address in the description.
Result<void> check_transport(std::string_view url, std::string_view what, bool loopback_http_allowed);

}  // namespace zk::updater

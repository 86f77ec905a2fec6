#include "host/navigation_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/text/ascii_text.h"
#include "host/app_context.h"

namespace zk {
namespace {

// The scheme in lower case, or empty when the text does not start with one.
std::string scheme_of(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(uri.substr(0, colon));
  const bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                     std::all_of(scheme.begin(), scheme.end(),
                                 [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
  if (!valid) return {};
  return ascii_lower(scheme);
}

// The interface's own pages, its own blob URLs (file downloads it makes) and the empty documents that take on
// the origin of the page that opens them.
bool same_origin(std::string_view uri) {
  if (is_interface_uri(uri)) return true;
  if (uri.starts_with("blob:")) return is_interface_uri(uri.substr(5));
  return uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window) {
  if (!new_window && same_origin(uri)) return NavigationVerdict::kLoad;
  const std::string scheme = scheme_of(uri);
  if (scheme == "mailto" || scheme == "tel" || scheme == "http" || scheme == "https")
    return NavigationVerdict::kOpenExternally;
  return NavigationVerdict::kRefuse;
}

}  // namespace zk

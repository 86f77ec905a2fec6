// Byte-wise helpers for ASCII texts (schemes, host names, file extensions, key files), independent of the locale.
#pragma once

#include <string>
#include <string_view>

namespace zk {

// A-Z become a-z; every other byte stays as it is.
std::string ascii_lower(std::string_view text);

// Without the spaces, tabs, carriage returns and line feeds at both ends.
std::string_view trim_ascii_white_space(std::string_view text);

// Replaces every `what` in `text` with `with`, left to right; replaced text is not searched again.
void replace_all(std::string& text, std::string_view what, std::string_view with);

}  // namespace zk

// Byte-wise helpers for ASCII texts (schemes, host names, header values, settings, names typed by users),
// independent of the locale.
#pragma once

#include <string>
#include <string_view>

namespace zk {

// The white space of the C locale: space, tab, line feed, vertical tab, form feed, carriage return.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

// A-Z become a-z; every other byte stays as it is.
std::string ascii_lower(std::string_view text);

// Without the `characters` at both ends (by default the ASCII white space); other bytes, such as those of
// a UTF-8 no-break space, stay.
std::string_view trim(std::string_view text, std::string_view characters = kAsciiWhiteSpace);

// trim's text as a string of its own, for a caller that keeps it beyond the text it came from.
std::string trim_copy(std::string_view text);

// Replaces every `what` in `text` with `with`, left to right; replaced text is not searched again.
void replace_all(std::string& text, std::string_view what, std::string_view with);

}  // namespace zk

// Unicode helpers for ticket text: widths are counted in code points, never bytes or cells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

// Number of code points in valid UTF-8 text.
std::size_t code_point_count(std::string_view utf8);

// The first `count` code points of valid UTF-8 text (the whole text when shorter).
std::string first_code_points(std::string_view utf8, std::size_t count);

// Full default Unicode upper-casing, independent of the user's locale (ß becomes SS).
std::string upper_case(std::string_view utf8);

// Decodes bytes as UTF-8, replacing each ill-formed sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Removes Unicode white space at both ends of valid UTF-8 text.
std::string trim_unicode_white_space(std::string_view utf8);

}  // namespace zk

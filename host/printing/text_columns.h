// 48-column line layout, measured in code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

// Left text at the margin, right text ending at column 48, then a line feed. The right part is
// never cut; the left part is cut so that at least one space separates them. A right part of 48
// characters or more is printed alone.
std::string two_column_line(std::string_view left, std::string_view right);

// The text in the middle of 48 columns (leading spaces only), then a line feed.
std::string centered_line(std::string_view text);

// `prefix` then `text`, broken into lines of at most 48 code points (at spaces where it can, else inside a
// word); lines after the first start with as many spaces as `prefix` is wide. Each ends with a line feed.
std::string wrapped_lines(std::string_view prefix, std::string_view text);

// Pads with spaces to `width` code points; longer text is kept whole.
std::string pad_right(std::string_view text, std::size_t width);
std::string pad_left(std::string_view text, std::size_t width);

}  // namespace zk

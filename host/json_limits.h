// Limits on JSON text from outside the program, checked before the text is parsed: the parsed
// value is copied and compared recursively, so its nesting must be bounded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zk {

// Deeper than anything the program reads (an order or a manifest nests a few levels).
inline constexpr std::size_t kMaxJsonNesting = 64;

// Fails with the reason when `text` nests arrays and objects deeper than `max_depth`. Brackets inside
// strings do not count; whether the text is valid JSON is left to the parser.
Result<void> check_json_nesting(std::string_view text, std::size_t max_depth = kMaxJsonNesting);

}  // namespace zk

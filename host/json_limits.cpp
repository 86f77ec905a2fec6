/*
 * Walks the text once with a depth counter and two string flags, using constant memory and no
 * recursion, so deep input cannot exhaust the stack here.
 */
#include "host/json_limits.h"

namespace zk {

Result<void> check_json_nesting(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The byte after a backslash is skipped, so the \" in "a\"[" does not end the string and its
      // bracket is not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With max_depth 2, `[[[` fails at byte 3.
      if (++depth > max_depth) {
        return failure("the JSON text nests deeper than " + std::to_string(max_depth) + " levels (at byte " +
                       std::to_string(i + 1) + ")");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closer at depth 0 is ignored; decrementing would wrap the unsigned counter.
      --depth;
    }
  }
  return {};
}

}  // namespace zk

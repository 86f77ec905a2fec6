/*
 * Implements the ASCII helpers by comparing and copying single bytes.
 */
#include "common/text/ascii_text.h"

namespace zk {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result is a view into `text` and is valid only as long as that text.
std::string_view trim(std::string_view text, std::string_view characters) {
  const std::size_t begin = text.find_first_not_of(characters);
  if (begin == std::string_view::npos) return {};
  // Some byte is kept at this point, so the second search succeeds: for " ab " the length is 2 - 1
  // + 1 = 2.
  return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

std::string trim_copy(std::string_view text) { return std::string(trim(text)); }

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace zk

/*
 * Builds ticket lines as strings with their own spacing, independent of the printer's alignment
 * mode. Widths count code points, not bytes, so a multi-byte UTF-8 character takes one column.
 */
#include "host/printing/text_columns.h"

#include "host/printing/ticket_writer.h"
#include "host/text/unicode_text.h"

namespace zk {

std::string two_column_line(std::string_view left, std::string_view right) {
  const std::size_t right_width = code_point_count(right);
  // One column is held back for the gap: a right part of 6 leaves 41 for the left. The test keeps
  // the unsigned subtraction from wrapping below zero.
  const std::size_t left_room = right_width <= kTicketWidth - 1 ? kTicketWidth - 1 - right_width : 0;
  std::string line = first_code_points(left, left_room);
  const std::size_t used = code_point_count(line) + right_width;
  if (used < kTicketWidth) line.append(kTicketWidth - used, ' ');
  line.append(right);
  line.push_back('\n');
  return line;
}

std::string centered_line(std::string_view text) {
  const std::size_t width = code_point_count(text);
  std::string line;
  // An odd remainder falls on the right: text of 7 gets 20 leading spaces.
  if (width < kTicketWidth) line.append((kTicketWidth - width) / 2, ' ');
  line.append(text);
  line.push_back('\n');
  return line;
}

std::string wrapped_lines(std::string_view prefix, std::string_view text) {
  const std::size_t indent = code_point_count(prefix);
  // Room is at least 1, so the loop advances even when the prefix fills the line.
  const std::size_t room = indent < kTicketWidth ? kTicketWidth - indent : 1;
  std::string out;
  std::string rest(text);
  bool first = true;
  // The body runs once even for empty text, which gives a line with the prefix alone.
  do {
    std::string piece = first_code_points(rest, room);
    if (piece.size() < rest.size() && rest[piece.size()] != ' ') {
      // Break at the last space of the piece when there is one, and drop that space.
      const auto space = piece.rfind(' ');
      // A space at position 0 is no break point, as it would leave an empty line.
      if (space != std::string::npos && space > 0) piece.resize(space);
    }
    rest.erase(0, piece.size());
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    out.append(first ? std::string(prefix) : std::string(indent, ' '));
    out.append(piece);
    out.push_back('\n');
    first = false;
  } while (!rest.empty());
  return out;
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t have = code_point_count(text);
  if (have < width) out.append(width - have, ' ');
  return out;
}

std::string pad_left(std::string_view text, std::size_t width) {
  const std::size_t have = code_point_count(text);
  std::string out = have < width ? std::string(width - have, ' ') : std::string();
  out.append(text);
  return out;
}

}  // namespace zk

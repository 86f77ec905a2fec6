#include "host/printing/text_columns.h"

#include "host/printing/ticket_writer.h"
#include "host/text/unicode_text.h"

namespace zk {

std::string two_column_line(std::string_view left, std::string_view right) {
  const std::size_t right_width = code_point_count(right);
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
  if (width < kTicketWidth) line.append((kTicketWidth - width) / 2, ' ');
  line.append(text);
  line.push_back('\n');
  return line;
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

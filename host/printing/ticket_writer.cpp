#include "host/printing/ticket_writer.h"

namespace zk {

using namespace std::string_view_literals;

TicketWriter& TicketWriter::command(std::string_view sequence) {
  bytes_.append(sequence);
  return *this;
}

TicketWriter& TicketWriter::initialise() { return command("\x1B\x40"sv); }
TicketWriter& TicketWriter::align_left() { return command("\x1B\x61\x00"sv); }
TicketWriter& TicketWriter::align_centre() { return command("\x1B\x61\x01"sv); }
TicketWriter& TicketWriter::bold_on() { return command("\x1B\x45\x01"sv); }
TicketWriter& TicketWriter::bold_off() { return command("\x1B\x45\x00"sv); }
TicketWriter& TicketWriter::normal_size() { return command("\x1B\x21\x00"sv); }
TicketWriter& TicketWriter::double_height() { return command("\x1B\x21\x10"sv); }
TicketWriter& TicketWriter::double_width() { return command("\x1B\x21\x20"sv); }
TicketWriter& TicketWriter::double_height_and_width() { return command("\x1B\x21\x30"sv); }

TicketWriter& TicketWriter::text(std::string_view utf8) { return command(utf8); }

TicketWriter& TicketWriter::double_rule() {
  bytes_.append(kTicketWidth, '=');
  bytes_.push_back('\n');
  return *this;
}

TicketWriter& TicketWriter::single_rule() {
  bytes_.append(kTicketWidth, '-');
  bytes_.push_back('\n');
  return *this;
}

TicketWriter& TicketWriter::tail() { return command("\n\n\n\x1D\x56\x42\x03"sv); }

}  // namespace zk

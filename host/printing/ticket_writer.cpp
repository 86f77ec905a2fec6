/*
 * Builds a ticket by appending printer commands and text to one byte string in call order. Modes
 * stay in force for the text after them until another command changes them, so the order of calls
 * decides the look. Nothing is sent from here; the caller takes the finished bytes.
 */
#include "host/printing/ticket_writer.h"

namespace zk {

using namespace std::string_view_literals;

TicketWriter& TicketWriter::command(std::string_view sequence) {
  bytes_.append(sequence);
  return *this;
}

TicketWriter& TicketWriter::initialise() { return command("\x1B\x40"sv); }
// The sv suffix keeps the literal's full length; as a plain C string it would end before the zero
// byte.
TicketWriter& TicketWriter::align_left() { return command("\x1B\x61\x00"sv); }
TicketWriter& TicketWriter::align_centre() { return command("\x1B\x61\x01"sv); }
TicketWriter& TicketWriter::bold_on() { return command("\x1B\x45\x01"sv); }
TicketWriter& TicketWriter::bold_off() { return command("\x1B\x45\x00"sv); }
TicketWriter& TicketWriter::normal_size() { return command("\x1B\x21\x00"sv); }
// ESC ! sets the whole print mode at once, so double_height followed by double_width leaves only
// double width.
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

bool TicketWriter::qr_code(std::string_view data) {
  if (data.empty() || data.size() > kQrCodeMaxBytes) return false;
  command("\x1D\x28\x6B\x04\x00\x31\x41\x32\x00"sv);  // model 2
  command("\x1D\x28\x6B\x03\x00\x31\x43\x06"sv);      // module size 6
  command("\x1D\x28\x6B\x03\x00\x31\x45\x31"sv);      // error correction M
  // pL pH count the data and the three bytes cn fn m before it.
  const std::size_t length = data.size() + 3;
  bytes_.append("\x1D\x28\x6B"sv);
  // Low byte first: 300 data bytes give 303, sent as 0x2F 0x01. The largest length, 2334, still
  // fits two bytes.
  bytes_.push_back(static_cast<char>(length & 0xFF));
  bytes_.push_back(static_cast<char>(length >> 8));
  bytes_.append("\x31\x50\x30"sv);
  bytes_.append(data);
  command("\x1D\x28\x6B\x03\x00\x31\x51\x30"sv);  // print the stored symbol
  return true;
}

}  // namespace zk

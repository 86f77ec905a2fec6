// ESC/POS byte buffer for 48-column receipt printers, shared by the kitchen ticket and the bill.
#pragma once

#include <string>
#include <string_view>

namespace zk {

inline constexpr std::size_t kTicketWidth = 48;

// The most bytes a model 2 QR code holds at error correction level M (version 40, byte mode).
inline constexpr std::size_t kQrCodeMaxBytes = 2331;

class TicketWriter {
 public:
  TicketWriter& initialise();               // ESC @
  TicketWriter& align_left();               // ESC a 0
  TicketWriter& align_centre();             // ESC a 1
  TicketWriter& bold_on();                  // ESC E 1
  TicketWriter& bold_off();                 // ESC E 0
  TicketWriter& normal_size();              // ESC ! 0
  TicketWriter& double_height();            // ESC ! 0x10
  TicketWriter& double_width();             // ESC ! 0x20
  TicketWriter& double_height_and_width();  // ESC ! 0x30
  // UTF-8 text exactly as given; no code-page conversion.
  TicketWriter& text(std::string_view utf8);
  TicketWriter& double_rule();  // 48 "=" and a line feed
  TicketWriter& single_rule();  // 48 "-" and a line feed
  // Three line feeds, then GS V 66 3: feed to the cutter plus 3 units and cut partially.
  TicketWriter& tail();
  // A model 2 QR code of the bytes, module size 6, error correction M, through GS ( k: select the
  // model (fn 65), module size (fn 67), error correction (fn 69), store the data (fn 80), print
  // it (fn 81). Empty data or more than kQrCodeMaxBytes is refused: false, and nothing is written.
  bool qr_code(std::string_view data);

  const std::string& bytes() const { return bytes_; }
  std::string take_bytes() { return std::move(bytes_); }

 private:
  TicketWriter& command(std::string_view sequence);
  std::string bytes_;
};

}  // namespace zk

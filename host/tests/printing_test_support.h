// Printer control bytes and small helpers shared by the bill and kitchen ticket tests.
#pragma once

#include <cstddef>
#include <string>

#include "host/order/order_reader.h"

namespace zk::printing_test {

using namespace std::string_literals;

inline const std::string kInit = "\x1B\x40"s;
inline const std::string kLeft = "\x1B\x61\x00"s;
inline const std::string kCentre = "\x1B\x61\x01"s;
inline const std::string kBoldOn = "\x1B\x45\x01"s;
inline const std::string kBoldOff = "\x1B\x45\x00"s;
inline const std::string kNormal = "\x1B\x21\x00"s;
inline const std::string kTallWide = "\x1B\x21\x30"s;
inline const std::string kDouble = std::string(48, '=') + "\n";
inline const std::string kSingle = std::string(48, '-') + "\n";
inline const std::string kTail = "\n\n\n\x1D\x56\x42\x03"s;

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

inline Json parse(const std::string& text) { return parse_order_json(text).value(); }

// Bytes as hex, 16 to a line, so that a failing comparison of printer bytes shows where they part.
inline std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

}  // namespace zk::printing_test

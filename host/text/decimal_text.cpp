#include "host/text/decimal_text.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace zk {

// std::to_chars is exact (it rounds the true binary value) and ignores the C locale, which
// GTK switches to the user's, where the decimal separator may be a comma.
// A negative zero (as from 0 × -5) is zero and prints without a sign.
std::string fixed_decimals(double value, int decimals) {
  if (value == 0) value = 0.0;
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) throw std::length_error("fixed_decimals: value too long");
  return std::string(buffer.data(), result.ptr);
}

std::string shortest_decimal(double value) {
  if (value == 0) value = 0.0;
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) throw std::length_error("shortest_decimal: value too long");
  return std::string(buffer.data(), result.ptr);
}

}  // namespace zk

/*
 * Turns doubles into whole paise and works out bills in 128-bit integers. scaled_decimal is the
 * one way in from floating point, with 2 decimals for prices and 4 for percents. The bill
 * functions multiply and add its results through the checked helpers, so an overflow or an
 * unusable double surfaces as MoneyOutOfRange. No state is kept between calls.
 */
#include "common/money.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zk {
namespace {

__extension__ typedef unsigned __int128 Magnitude;

constexpr int kRateDecimals = 4;
// Rates are scaled up by kRateDecimals and divided back by this, so the two must change together.
constexpr Paise kRateScale = 10000;  // 10^kRateDecimals

Paise checked_add(Paise a, Paise b) {
  Paise sum;
  if (__builtin_add_overflow(a, b, &sum)) throw MoneyOutOfRange();
  return sum;
}

Paise checked_sub(Paise a, Paise b) {
  Paise difference;
  if (__builtin_sub_overflow(a, b, &difference)) throw MoneyOutOfRange();
  return difference;
}

Paise checked_mul(Paise a, Paise b) {
  Paise product;
  if (__builtin_mul_overflow(a, b, &product)) throw MoneyOutOfRange();
  return product;
}

Paise scaled_or_throw(double value, int decimals) {
  const auto scaled = scaled_decimal(value, decimals);
  if (!scaled) throw MoneyOutOfRange();
  return *scaled;
}

}  // namespace

std::optional<RoundingMode> parse_rounding_mode(std::string_view text) {
  if (text == "NONE") return RoundingMode::kNone;
  if (text == "PAISA") return RoundingMode::kPaisa;
  if (text == "RUPEE") return RoundingMode::kRupee;
  return std::nullopt;
}

const char* rounding_mode_name(RoundingMode mode) {
  switch (mode) {
    case RoundingMode::kPaisa:
      return "PAISA";
    case RoundingMode::kRupee:
      return "RUPEE";
    default:
      return "NONE";
  }
}

std::optional<Paise> scaled_decimal(double value, int decimals) {
  if (!std::isfinite(value)) return std::nullopt;
  // Shortest round-trip digits in exponent form, "8.55e+01": in fixed form a large whole number
  // would be written out in all the digits of its binary value instead.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  if (result.ec != std::errc()) return std::nullopt;
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  const std::string_view exponent_text = text.substr(e + 1);
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  const char* exponent_begin = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
  std::from_chars(exponent_begin, exponent_text.data() + exponent_text.size(), exponent);

  // value × 10^decimals = digits × 10^shift
  const int count = static_cast<int>(digits.size());
  // For 85.5 with 2 decimals the text is "8.55e+01": digits 855, exponent 1, shift 1 - 2 + 2 = 1,
  // hence 8550.
  const int shift = exponent - (count - 1) + decimals;
  // 0.005 to paise has shift -1 and keeps 0 digits, so its 5 is the first one dropped and rounds
  // up to 1. 0.0005 gives -1: the value is below a tenth of a paisa, and the result stays 0.
  const int kept = std::min(count, count + shift);  // digits before the scaled value's point
  // 10^36 < 2^127: up to 36 digits are safe to accumulate.
  if (count + std::max(shift, 0) > 36) return std::nullopt;
  Paise scaled = 0;
  for (int i = 0; i < kept; ++i) scaled = scaled * 10 + (digits[static_cast<std::size_t>(i)] - '0');
  for (int i = 0; i < shift; ++i) scaled *= 10;
  // The digits are exact, so a first dropped digit of 5 or more is a tie or beyond: round away.
  if (kept >= 0 && kept < count && digits[static_cast<std::size_t>(kept)] >= '5') scaled += 1;
  return negative ? -scaled : scaled;
}

Paise round_half_away(Paise numerator, Paise denominator) {
  // Division truncates toward zero, so the remainder carries the numerator's sign.
  Paise quotient = numerator / denominator;
  const Paise remainder = numerator % denominator;
  const Paise magnitude = remainder < 0 ? -remainder : remainder;
  // Asks whether twice the remainder reaches the denominator, without a doubling that could
  // overflow. 250 / 100 leaves 50, and 50 >= 50 turns 2 into 3; -250 gives -3.
  if (magnitude >= denominator - magnitude) quotient += numerator < 0 ? -1 : 1;
  return quotient;
}

Paise to_paise(double rupees) { return scaled_or_throw(rupees, 2); }

Paise subtotal_paise(const std::vector<BillLine>& lines) {
  Paise subtotal = 0;
  for (const BillLine& line : lines) {
    subtotal = checked_add(subtotal, checked_mul(to_paise(line.price), line.quantity));
  }
  return subtotal;
}

Paise coupon_discount(Paise subtotal, double percent) {
  // The divisor removes both the percent and the rate scale. 10% of 34178 is 34178 × 100000 /
  // 1000000 = 3417.8, so 3418. The result is not limited to the subtotal here; bill_money does
  // that.
  return round_half_away(checked_mul(subtotal, scaled_or_throw(percent, kRateDecimals)), 100 * kRateScale);
}

BillMoney bill_money(Paise subtotal, Paise discount, double gst_rate, RoundingMode mode) {
  BillMoney m;
  m.subtotal = subtotal;
  // A discount never raises the bill, nor takes it below zero.
  m.discount = std::clamp<Paise>(discount, 0, std::max<Paise>(subtotal, 0));
  m.taxable = std::max<Paise>(checked_sub(subtotal, m.discount), 0);
  // Each half is rounded on its own, so the two printed halves always add up to the tax.
  m.cgst = std::max<Paise>(
      round_half_away(checked_mul(m.taxable, scaled_or_throw(gst_rate, kRateDecimals)), 200 * kRateScale), 0);
  // Dividing by 200 instead of 100 gave half the rate. On 1010 paise at 5% each half is 25.25,
  // rounded to 25, so the tax is 50, where rounding the whole 50.5 would give 51.
  m.sgst = m.cgst;
  m.tax = checked_add(m.cgst, m.sgst);
  m.net = checked_add(m.taxable, m.tax);
  if (mode == RoundingMode::kRupee) {
    const Paise rounded = checked_mul(round_half_away(m.net, 100), 100);
    // Negative when the net was rounded down: 34149 becomes 34100 with -49, while 34178 becomes
    // 34200 with 22.
    m.round_off = rounded - m.net;
    m.net = rounded;
  }
  return m;
}

std::string paise_text(Paise amount) {
  // Negated as unsigned, because the lowest Paise has no positive counterpart in the signed type.
  Magnitude magnitude = amount < 0 ? Magnitude(0) - Magnitude(amount) : Magnitude(amount);
  const unsigned cents = static_cast<unsigned>(magnitude % 100);
  magnitude /= 100;
  std::string digits;
  // Runs at least once, so 5 paise print as "0.05".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  // The sign comes from the amount, since -22 has a whole part of 0 that could not show it.
  std::string text = amount < 0 ? "-" : "";
  text += digits;
  text += '.';
  text += static_cast<char>('0' + cents / 10);
  text += static_cast<char>('0' + cents % 10);
  return text;
}

}  // namespace zk

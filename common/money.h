// Bill figures in whole paise, the one engine of the terminal's bills and the service's orders. Prices, coupon
// percents and GST rates arrive as doubles and are read from their shortest decimal text (85.5 is exactly 85.50,
// never 85.4999...); every step rounds half away from zero on the exact decimal value; products are taken in
// 128 bits and checked.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// How bill figures are rounded: kNone keeps the unrounded double arithmetic; kPaisa works in whole
// paise; kRupee also rounds the net amount to whole rupees.
enum class RoundingMode { kNone, kPaisa, kRupee };

// "NONE" | "PAISA" | "RUPEE"; nothing for any other text.
std::optional<RoundingMode> parse_rounding_mode(std::string_view text);
const char* rounding_mode_name(RoundingMode mode);

// 128-bit figures (a GCC and Clang extension; marked so that pedantic builds accept it).
__extension__ typedef __int128 Paise;

// A figure that leaves the 128-bit range; only absurd inputs get there.
class MoneyOutOfRange : public std::overflow_error {
 public:
  MoneyOutOfRange() : std::overflow_error("Bill amounts are too large to print") {}
};

// `value` times 10^decimals, from the double's shortest decimal digits (so 85.5 is exactly 85.5, not
// its binary neighbour, and 1e30 exactly 10^30), rounded half away from zero. Nothing when not
// finite or too large.
std::optional<Paise> scaled_decimal(double value, int decimals);

// numerator / denominator rounded half away from zero; denominator > 0.
Paise round_half_away(Paise numerator, Paise denominator);

// Rupees to paise (85.5 -> 8550, 0.005 -> 1); throws MoneyOutOfRange.
Paise to_paise(double rupees);

struct BillLine {
  double price = 0;  // rupees
  std::int64_t quantity = 0;
};

// Σ price in paise × quantity; throws MoneyOutOfRange.
Paise subtotal_paise(const std::vector<BillLine>& lines);

// subtotal × percent / 100, the percent taken to 4 decimals; throws MoneyOutOfRange.
Paise coupon_discount(Paise subtotal, double percent);

struct BillMoney {
  Paise subtotal = 0;
  Paise discount = 0;
  Paise taxable = 0;
  Paise cgst = 0;
  Paise sgst = 0;
  Paise tax = 0;
  Paise round_off = 0;
  Paise net = 0;
};

// The figures from the subtotal, the discount and the GST rate (percent, taken to 4 decimals). The
// discount is held between 0 and the subtotal, and the taxable amount and the tax never go below 0: no
// discount raises the bill or takes it below zero. kRupee rounds the net to whole rupees and keeps the
// difference as the round-off; kNone is treated as kPaisa. Throws MoneyOutOfRange.
BillMoney bill_money(Paise subtotal, Paise discount, double gst_rate, RoundingMode mode);

// Paise as rupees with two decimals: 34178 -> "341.78", -22 -> "-0.22".
std::string paise_text(Paise amount);

}  // namespace zk

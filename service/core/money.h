// Bill figures in integer paise for the rounding modes that print exact two-decimal amounts. Prices, coupon
// percents and GST rates arrive as doubles; each is read from its shortest decimal text, so 85.5 is exactly
// 85.50 and never 85.4999... Products run in 128-bit integers and round half away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/rules.h"

namespace zk::service {

// "₹1,23,456.78": rupees with two decimals and Indian digit grouping, from paise.
std::string format_rupees(std::int64_t paise);

// 128-bit products (a GCC and Clang extension; marked so that pedantic builds accept it).
__extension__ typedef __int128 WideInt;

// NONE: the unrounded double arithmetic of price_order. PAISA: every figure exact to the paisa. RUPEE: as
// PAISA, then the net rounded to whole rupees with the difference as a round-off.
enum class RoundingMode { none, paisa, rupee };

std::optional<RoundingMode> parse_rounding_mode(std::string_view text);  // "NONE" | "PAISA" | "RUPEE"
const char* rounding_mode_name(RoundingMode mode);

// A decimal value times 10^places, rounded half away from zero at that place, from the value's shortest
// decimal text. nullopt when not finite or too large for 64 bits.
std::optional<std::int64_t> scaled_decimal(double value, int places);

// Rupees to paise (85.5 -> 8550); 0 when the value cannot be represented.
std::int64_t to_paise(double rupees);

// num / den rounded half away from zero; den > 0.
WideInt divide_half_away(WideInt num, WideInt den);

struct PaiseTotals {
  std::int64_t subtotal = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, tax = 0, round_off = 0, net = 0;
};

// The figures of a bill in PAISA or RUPEE mode (a NONE request is priced as PAISA here; callers keep
// price_order for NONE). discount_percent and gst_rate count up to 4 decimal places.
PaiseTotals price_in_paise(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate,
                           RoundingMode mode);

// The bill in the given mode as stored and shown: rupees (paise / 100 for PAISA and RUPEE), with the GST
// halves and the round-off. NONE keeps price_order's figures with cgst = sgst = tax / 2 and no round-off.
struct BillTotals {
  double subtotal = 0, discount = 0, tax = 0, cgst = 0, sgst = 0, round_off = 0, total = 0, gst_rate = 0;
};
BillTotals price_bill(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate,
                      RoundingMode mode);

}  // namespace zk::service

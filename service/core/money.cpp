#include "service/core/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zk::service {

namespace {

constexpr int kRatePlaces = 4;  // percents and rates: up to 4 decimal places
constexpr std::int64_t kRateScale = 10'000;

std::optional<std::int64_t> fits_i64(WideInt x) {
  if (x > std::numeric_limits<std::int64_t>::max() || x < std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return static_cast<std::int64_t>(x);
}

}  // namespace

std::optional<RoundingMode> parse_rounding_mode(std::string_view text) {
  if (text == "NONE") return RoundingMode::none;
  if (text == "PAISA") return RoundingMode::paisa;
  if (text == "RUPEE") return RoundingMode::rupee;
  return std::nullopt;
}

const char* rounding_mode_name(RoundingMode mode) {
  switch (mode) {
    case RoundingMode::paisa:
      return "PAISA";
    case RoundingMode::rupee:
      return "RUPEE";
    default:
      return "NONE";
  }
}

std::optional<std::int64_t> scaled_decimal(double value, int places) {
  if (!std::isfinite(value)) return std::nullopt;
  // Fixed notation of the shortest text that reads back as the same double: 1e-05 comes out as 0.00001.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  WideInt magnitude = 0;
  int int_digits = 0;
  for (; p < end && *p != '.'; ++p) {
    if (++int_digits > 20) return std::nullopt;
    magnitude = magnitude * 10 + (*p - '0');
  }
  if (p < end) ++p;    // the point
  int next_digit = 0;  // the first digit dropped decides the rounding
  for (int i = 0; i <= places; ++i) {
    int digit = p < end ? *p++ - '0' : 0;
    if (i < places)
      magnitude = magnitude * 10 + digit;
    else
      next_digit = digit;
  }
  if (next_digit >= 5) magnitude += 1;
  return fits_i64(negative ? -magnitude : magnitude);
}

std::int64_t to_paise(double rupees) { return scaled_decimal(rupees, 2).value_or(0); }

WideInt divide_half_away(WideInt num, WideInt den) {
  const bool negative = num < 0;
  const WideInt n = negative ? -num : num;
  const WideInt r = n % den;
  const WideInt rounded = 2 * r >= den ? n / den + 1 : n / den;  // a tie goes up in magnitude
  return negative ? -rounded : rounded;
}

PaiseTotals price_in_paise(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate,
                           RoundingMode mode) {
  PaiseTotals t;
  WideInt subtotal = 0;
  for (const auto& l : lines) subtotal += static_cast<WideInt>(to_paise(l.price)) * l.quantity;
  const WideInt percent = scaled_decimal(discount_percent, kRatePlaces).value_or(0);
  const WideInt rate = scaled_decimal(gst_rate, kRatePlaces).value_or(0);
  // A discount never raises the bill, nor takes it below zero.
  const WideInt discount = std::clamp<WideInt>(
      divide_half_away(subtotal * percent, 100 * static_cast<WideInt>(kRateScale)), 0, std::max<WideInt>(subtotal, 0));
  const WideInt taxable = std::max<WideInt>(subtotal - discount, 0);
  const WideInt half_tax =
      std::max<WideInt>(divide_half_away(taxable * rate, 200 * static_cast<WideInt>(kRateScale)), 0);
  WideInt net = taxable + 2 * half_tax;
  WideInt round_off = 0;
  if (mode == RoundingMode::rupee) {
    const WideInt rounded = divide_half_away(net, 100) * 100;
    round_off = rounded - net;
    net = rounded;
  }
  auto narrow = [](WideInt x) { return fits_i64(x).value_or(0); };
  t.subtotal = narrow(subtotal);
  t.discount = narrow(discount);
  t.taxable = narrow(taxable);
  t.cgst = t.sgst = narrow(half_tax);
  t.tax = narrow(2 * half_tax);
  t.round_off = narrow(round_off);
  t.net = narrow(net);
  return t;
}

BillTotals price_bill(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate,
                      RoundingMode mode) {
  BillTotals b;
  b.gst_rate = gst_rate;
  if (mode == RoundingMode::none) {
    const OrderTotals t = price_order(lines, discount_percent, gst_rate);
    b.subtotal = t.subtotal;
    b.discount = t.discount;
    b.tax = t.tax;
    b.cgst = b.sgst = t.tax / 2;
    b.total = t.total;
    return b;
  }
  const PaiseTotals p = price_in_paise(lines, discount_percent, gst_rate, mode);
  auto rupees = [](std::int64_t paise) { return static_cast<double>(paise) / 100.0; };
  b.subtotal = rupees(p.subtotal);
  b.discount = rupees(p.discount);
  b.tax = rupees(p.tax);
  b.cgst = rupees(p.cgst);
  b.sgst = rupees(p.sgst);
  b.round_off = rupees(p.round_off);
  b.total = rupees(p.net);
  return b;
}

std::string format_rupees(std::int64_t paise) {
  const bool negative = paise < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
  const std::string whole = std::to_string(magnitude / 100);
  const std::uint64_t cents = magnitude % 100;
  // The last three digits, then pairs: 12,34,567.
  std::string grouped;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t left = n - i;  // digits from here to the end
    if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0))) grouped += ',';
    grouped += whole[i];
  }
  return std::string(negative ? "-" : "") + "₹" + grouped + "." + static_cast<char>('0' + cents / 10) +
         static_cast<char>('0' + cents % 10);
}

}  // namespace zk::service

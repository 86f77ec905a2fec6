// Business rules as plain functions: order pricing, derived staff logins, release file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text/ascii_text.h"

namespace zk::service {

struct PricedLine {
  double price;
  std::int64_t quantity;
};

struct OrderTotals {
  double subtotal = 0;  // totalAmount
  double discount = 0;  // discountAmount
  double tax = 0;       // taxAmount
  double total = 0;     // finalAmount
  double gst_rate = 0;  // the rate applied, in percent
};

// GST rate of a restaurant: its configured rate; 5 only when no rate is set. A configured 0 stays 0
// (composition-scheme restaurants may not collect GST).
double effective_gst_rate(std::optional<double> configured);

// Subtotal, coupon discount on it, GST on the discounted amount, total; unrounded.
OrderTotals price_order(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate);

// A kept line's printed count after a replacement: its old count capped at the new quantity.
std::int64_t kept_printed_quantity(std::int64_t old_printed, std::int64_t new_quantity);

// Staff login: prefix trimmed, lower-cased and cut before "@", ".", the restaurant's short code (kept to a-z
// and 0-9), "@", the domain. Empty when the prefix gives nothing.
std::string derive_staff_email(const std::string& prefix, const std::string& short_code, const std::string& domain);

// What a restaurant's short code starts from: its name lower-cased keeping only a-z and 0-9, at most 24
// characters, "venue" when nothing is left. Codes are made unique with a number after this.
std::string short_code_base(const std::string& restaurant_name);

// Coupon codes: trimmed, ASCII upper case.
std::string normalize_coupon_code(const std::string& code);

// E-mail key for look-ups: trimmed, ASCII lower case.
std::string normalize_email(const std::string& email);

// A file name safe to store under the data folder: the last path component, only [A-Za-z0-9._-],
// no leading dot, at most 128 characters; "upload.bin" when nothing is left.
std::string sanitize_file_name(const std::string& name);
// The first "N.N.N" version in a file name ("Zaykora_0.2.9003.msi.zip" -> "0.2.9003"), or "".
std::string version_from_file_name(const std::string& name);
// "58.4 MB" style size text.
std::string format_size(std::uint64_t bytes);

// Client-given ids and path ids: 1-64 characters of [A-Za-z0-9_-].
bool is_valid_id(const std::string& id);

// Money limits, in rupees. A menu price is whole paise from 0 to kMaxPrice; every figure of an order (its
// subtotal and its total with GST) stays at most kMaxOrderAmount, so that no figure in paise comes near the
// 64-bit range and every amount is exact to the paisa as a double.
inline constexpr double kMaxPrice = 1e9;
inline constexpr double kMaxOrderAmount = 1e12;
inline constexpr const char* kMaxOrderAmountText = "1000000000000";
inline constexpr std::int64_t kMaxLineQuantity = 100000;
inline constexpr std::size_t kMaxOrderLines = 500;

// Whether an amount is whole paise: finite, with at most two decimals (0.1 and 85.5 are, 0.333 and 5e-324 are
// not).
bool is_whole_paise(double amount);

// Whether an order's figures stay within kMaxOrderAmount: its subtotal and its total at the GST rate (a
// coupon only lowers them).
bool order_within_limit(const std::vector<PricedLine>& lines, double gst_rate);

// Text limits, in characters (code points).
inline constexpr std::size_t kMaxNameChars = 120;
inline constexpr std::size_t kMaxDescriptionChars = 1000;
inline constexpr std::size_t kMaxImageChars = 2048;  // an emoji or a URL

// Passwords, wherever one is set or sent to sign in: 6 to 1024 characters (code points), anything else allowed.
inline constexpr std::size_t kMinPasswordChars = 6;
inline constexpr std::size_t kMaxPasswordChars = 1024;

// Code points of a UTF-8 text.
std::size_t utf8_length(const std::string& s);
// Whether a text holds control characters (C0, DEL, C1), line or paragraph separators (U+2028, U+2029) or
// bidirectional overrides and isolates (U+202A-U+202E, U+2066-U+2069); tab, line feed and carriage return are
// allowed only when multi_line is set.
bool has_control_chars(const std::string& s, bool multi_line = false);
// Whether a text shows nothing: empty, or only white space and invisible characters (zero-width spaces and
// joiners, fillers, the byte-order mark).
bool is_blank(const std::string& s);
// A staff login prefix as the service keeps it: 1-32 of [a-z0-9._-] (after trimming, lower-casing and cutting
// at "@", as derive_staff_email does).
bool valid_login_prefix(const std::string& normalized_prefix);
// The prefix of derive_staff_email: trimmed, lower-cased, cut before "@".
std::string normalize_login_prefix(const std::string& prefix);

// A price sent by a terminal names `reference` when it is within half a paisa of it.
bool same_price(double sent, double reference);

}  // namespace zk::service

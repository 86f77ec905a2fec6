/*
 * Computes order totals, checks money and text limits, and brings names, logins, codes and ids
 * into the form in which they are kept or compared. The functions share no state, so the order of
 * calls matters only where one takes another's result: valid_login_prefix expects text that
 * normalize_login_prefix has already cleaned. The text checks walk code points through one helper
 * whose callback can end the walk early, whereas the login, file name and id rules work byte by
 * byte.
 */
#include "service/core/rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/text/ascii_text.h"

namespace zk::service {

double effective_gst_rate(std::optional<double> configured) { return configured ? *configured : 5.0; }

OrderTotals price_order(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate) {
  OrderTotals t;
  for (const auto& l : lines) t.subtotal += l.price * static_cast<double>(l.quantity);
  // A discount never raises the bill, nor takes it below zero.
  t.discount = std::clamp(discount_percent / 100.0 * t.subtotal, 0.0, std::max(t.subtotal, 0.0));
  // Tax is taken after the discount: a subtotal of 200 with 10 percent off leaves 180 taxable, and
  // a rate of 5 adds 9, for a total of 189.
  double taxable = std::max(t.subtotal - t.discount, 0.0);
  t.gst_rate = gst_rate;
  t.tax = std::max(gst_rate / 100.0 * taxable, 0.0);
  t.total = taxable + t.tax;
  return t;
}

bool is_whole_paise(double amount) {
  // Up to 1e13 rupees the paise count is at most 1e15, below 2^53, so a double still holds each
  // whole paisa. NaN and infinities are refused here too.
  if (!std::isfinite(amount) || std::fabs(amount) > 1e13) return false;
  // The nearest double to (amount in paise) / 100 is the amount itself exactly when it has two decimals at most.
  const double paise = std::round(amount * 100.0);
  return paise / 100.0 == amount;
}

bool order_within_limit(const std::vector<PricedLine>& lines, double gst_rate) {
  double subtotal = 0;
  for (const auto& l : lines) subtotal += l.price * static_cast<double>(l.quantity);
  // A negative rate counts as 0, so it cannot pull the total below the subtotal and hide an order
  // that is too large.
  const double total = subtotal + subtotal * std::max(0.0, gst_rate) / 100.0;
  return std::isfinite(total) && subtotal <= kMaxOrderAmount && total <= kMaxOrderAmount;
}

std::int64_t kept_printed_quantity(std::int64_t old_printed, std::int64_t new_quantity) {
  // An old count of 5 with a new quantity of 3 keeps 3, and 2 with 6 keeps 2. The outer max turns
  // a negative result into 0.
  return std::max<std::int64_t>(0, std::min(old_printed, new_quantity));
}

std::size_t utf8_length(const std::string& s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so the three bytes of "₹" count as
  // one.
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

namespace {

// The code points of a UTF-8 text (texts here come from parsed JSON, so they are well formed; a stray byte is
// taken as itself).
template <class Fn>
void for_each_code_point(const std::string& s, Fn fn) {
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length. A stray continuation byte (0x80 to 0xBF) falls
    // through to 1, so the walk always advances.
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    // Each further byte adds six bits: E2 82 B9 becomes 0x2, then 0x82, then 0x20B9. The size test
    // keeps a sequence cut off at the end of the text from reading past it.
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (!fn(cp)) return;
    i += n;
  }
}

// Characters that change how the text around them is shown or read, rather than showing themselves: C0 and
// C1 controls, DEL, the line and paragraph separators, and the bidirectional embeddings, overrides and
// isolates (which can make a printed or exported name read backwards).
bool is_format_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// White space and characters that show nothing (joiners, fillers, the byte-order mark).
bool is_invisible(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0xAD || c == 0x34F || c == 0x115F || c == 0x1160 ||
         c == 0x17B4 || c == 0x17B5 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) || c == 0x202F ||
         (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0x3164 || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

bool has_control_chars(const std::string& s, bool multi_line) {
  bool found = false;
  for_each_code_point(s, [&](char32_t c) {
    // Returning true moves on to the next character. found is still false here, because the walk
    // stops at the first hit.
    if (multi_line && (c == '\t' || c == '\n' || c == '\r')) return true;
    found = is_format_control(c);
    return !found;
  });
  return found;
}

bool is_blank(const std::string& s) {
  // Starts true because the callback never runs for an empty text, which counts as blank. The
  // first visible character sets it to false and ends the walk.
  bool blank = true;
  for_each_code_point(s, [&](char32_t c) {
    blank = is_invisible(c);
    return blank;
  });
  return blank;
}

std::string normalize_login_prefix(const std::string& prefix) {
  std::string p = trim_copy(prefix);
  std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
  auto at = p.find('@');
  if (at != std::string::npos) p = p.substr(0, at);
  return p;
}

bool valid_login_prefix(const std::string& p) {
  if (p.empty() || p.size() > 32) return false;
  for (unsigned char c : p)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// Both bounds are exclusive: against 100, a price of 99.996 matches and 99.99 does not.
bool same_price(double sent, double reference) { return sent > reference - 0.005 && sent < reference + 0.005; }

namespace {
std::string lower_alnum(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char l = static_cast<char>(std::tolower(c));
    // The explicit ranges drop the bytes of non-ASCII letters, so a name written wholly in another
    // script comes out empty.
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) out += l;
  }
  return out;
}
}  // namespace

std::string derive_staff_email(const std::string& prefix, const std::string& short_code, const std::string& domain) {
  std::string p = normalize_login_prefix(prefix);
  // Without this an empty prefix would give an address starting with a dot. Callers must treat the
  // empty result as no login. Otherwise "Cash@desk" with code "AB-12" gives "cash.ab12@" and the
  // domain.
  if (p.empty()) return "";
  return p + "." + lower_alnum(short_code) + "@" + domain;
}

std::string short_code_base(const std::string& restaurant_name) {
  std::string base = lower_alnum(restaurant_name).substr(0, 24);
  return base.empty() ? "venue" : base;
}

std::string normalize_coupon_code(const std::string& code) {
  std::string c = trim_copy(code);
  std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return std::toupper(ch); });
  return c;
}

std::string normalize_email(const std::string& email) {
  std::string e = trim_copy(email);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return e;
}

std::string sanitize_file_name(const std::string& name) {
  // Both separators count on every platform, so a Windows path loses its folders too. A name
  // ending in a separator leaves nothing and becomes "upload.bin".
  auto slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string out;
  for (unsigned char c : base) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
      out += static_cast<char>(c);
    else
      out += '_';
  }
  while (!out.empty() && (out[0] == '.' || out[0] == '_')) out.erase(0, 1);
  // Keeps the end of the name, so the extension survives. The cut can bring a dot to the front,
  // which is why leading dots are stripped once more below.
  if (out.size() > 128) out = out.substr(out.size() - 128);
  while (!out.empty() && out[0] == '.') out.erase(0, 1);
  if (out.empty() || out == "." || out == "..") out = "upload.bin";
  return out;
}

std::string version_from_file_name(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) continue;
    // A match may start only at the first digit of a run, so the tail of a run that already failed
    // is not tried again.
    if (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) continue;
    size_t j = i;
    int groups = 0;
    std::string v;
    while (groups < 3) {
      size_t k = j;
      while (k < name.size() && std::isdigit(static_cast<unsigned char>(name[k]))) ++k;
      // Unreachable digits end the attempt; in "x64-1.2.3" the run 64 yields one group, the "-"
      // stops it, and the outer loop goes on to find 1.2.3.
      if (k == j) break;
      v += name.substr(j, k - j);
      ++groups;
      j = k;
      if (groups < 3) {
        if (j < name.size() && name[j] == '.' && j + 1 < name.size() &&
            std::isdigit(static_cast<unsigned char>(name[j + 1]))) {
          v += '.';
          ++j;
        } else {
          break;
        }
      }
    }
    if (groups == 3) return v;
  }
  return "";
}

std::string format_size(std::uint64_t bytes) {
  char buf[32];
  const double kib = 1024.0, mib = kib * 1024, gib = mib * 1024;
  // The unit is chosen before rounding, so 1536 bytes give "1.5 KB" and 1048575 bytes give "1024.0
  // KB", not "1.0 MB".
  if (bytes < 1024)
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
  else if (bytes < 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%.1f KB", bytes / kib);
  else if (bytes < 1024ULL * 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / mib);
  else
    std::snprintf(buf, sizeof buf, "%.1f GB", bytes / gib);
  return buf;
}

bool is_valid_id(const std::string& id) {
  // The length is tested first, so the loop runs over 64 bytes at most. Dots and slashes fail the
  // character test below.
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace zk::service

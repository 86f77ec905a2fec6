#include "service/core/rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zk::service {

std::string trim_copy(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

double effective_gst_rate(std::optional<double> configured) { return configured ? *configured : 5.0; }

OrderTotals price_order(const std::vector<PricedLine>& lines, double discount_percent, double gst_rate) {
  OrderTotals t;
  for (const auto& l : lines) t.subtotal += l.price * static_cast<double>(l.quantity);
  t.discount = discount_percent / 100.0 * t.subtotal;
  double taxable = t.subtotal - t.discount;
  t.gst_rate = gst_rate;
  t.tax = gst_rate / 100.0 * taxable;
  t.total = taxable + t.tax;
  return t;
}

std::int64_t kept_printed_quantity(std::int64_t old_printed, std::int64_t new_quantity) {
  return std::max<std::int64_t>(0, std::min(old_printed, new_quantity));
}

std::size_t utf8_length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

bool has_control_chars(const std::string& s, bool multi_line) {
  for (unsigned char ch : s) {
    if (ch == 0x7F) return true;
    if (ch >= 0x20) continue;
    if (multi_line && (ch == '\t' || ch == '\n' || ch == '\r')) continue;
    return true;
  }
  return false;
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

bool same_price(double sent, double reference) { return sent > reference - 0.005 && sent < reference + 0.005; }

std::string derive_staff_email(const std::string& prefix, const std::string& restaurant_name,
                               const std::string& domain) {
  std::string p = normalize_login_prefix(prefix);
  if (p.empty()) return "";
  std::string slug;
  for (unsigned char c : restaurant_name) {
    char l = static_cast<char>(std::tolower(c));
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) slug += l;
  }
  return p + "." + slug + "@" + domain;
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

static bool parse_number(const std::string& s, std::uint64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  if (s.size() > 1 && s[0] == '0') return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

static std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    auto pos = s.find(sep, start);
    parts.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return parts;
}

std::optional<SemVer> parse_semver(const std::string& text) {
  std::string t = trim_copy(text);
  if (!t.empty() && (t[0] == 'v' || t[0] == 'V')) t = t.substr(1);
  auto plus = t.find('+');
  if (plus != std::string::npos) t = t.substr(0, plus);
  std::string core = t, pre;
  auto dash = t.find('-');
  if (dash != std::string::npos) {
    core = t.substr(0, dash);
    pre = t.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
  }
  auto nums = split(core, '.');
  if (nums.size() != 3) return std::nullopt;
  SemVer v;
  if (!parse_number(nums[0], v.major) || !parse_number(nums[1], v.minor) || !parse_number(nums[2], v.patch))
    return std::nullopt;
  if (!pre.empty()) {
    for (auto& id : split(pre, '.')) {
      if (id.empty()) return std::nullopt;
      for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
      v.pre.push_back(id);
    }
  }
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() && b.pre.empty()) return 0;
    return a.pre.empty() ? 1 : -1;  // a release ranks above its pre-releases
  }
  for (size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    std::uint64_t na, nb;
    bool da = parse_number(a.pre[i], na), db = parse_number(b.pre[i], nb);
    if (da && db) {
      if (na != nb) return na < nb ? -1 : 1;
    } else if (da != db) {
      return da ? -1 : 1;  // numeric identifiers rank lower
    } else if (a.pre[i] != b.pre[i]) {
      return a.pre[i] < b.pre[i] ? -1 : 1;
    }
  }
  if (a.pre.size() == b.pre.size()) return 0;
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

std::string sanitize_file_name(const std::string& name) {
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
  if (out.size() > 128) out = out.substr(out.size() - 128);
  while (!out.empty() && out[0] == '.') out.erase(0, 1);
  if (out.empty() || out == "." || out == "..") out = "upload.bin";
  return out;
}

std::string version_from_file_name(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) continue;
    if (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) continue;
    size_t j = i;
    int groups = 0;
    std::string v;
    while (groups < 3) {
      size_t k = j;
      while (k < name.size() && std::isdigit(static_cast<unsigned char>(name[k]))) ++k;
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
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace zk::service

/*
 * Turns version text into a SemVer and orders two of them. parse_semver cuts the text from the
 * right: build metadata goes first, then the pre-release part, and what remains must be exactly
 * three numbers. The helpers work on views into the caller's text, and identifiers are copied into
 * strings only when stored. compare_precedence relies on the parser having refused leading zeros,
 * since it compares numeric identifiers by length.
 */
#include "common/semver.h"

#include <algorithm>
#include <charconv>

namespace zk {
namespace {

// Empty text is refused explicitly, because all_of is true for an empty range.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Gives one part more than there are separators, keeping empty ones: "a..b" gives "a", "", "b" and
// "" gives one empty part. Callers depend on this to reject stray dots.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// A numeric field: digits only, no leading zero unless it is "0", fits 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number past 64 bits, such as 99999999999999999999, sets ec and is refused.
  return ec == std::errc() && end == s.data() + s.size();
}

int compare_identifiers(const std::string& a, const std::string& b) {
  bool a_num = all_digits(a);
  bool b_num = all_digits(b);
  if (a_num && b_num) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // At equal length, text order of digits is numeric order, so identifiers of any length compare
    // without overflow.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_num != b_num) return a_num ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  std::string quoted = "`";
  quoted.append(text).append("`");
  std::string_view rest = text;
  if (!rest.empty() && rest[0] == 'v') rest.remove_prefix(1);

  SemVer v;
  std::string_view core = rest;
  // The '+' is looked for before the '-', because build metadata may itself contain hyphens:
  // "1.0.0+a-b" has no pre-release.
  std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    for (auto id : split(rest.substr(plus + 1), '.')) {
      if (!identifier_chars(id)) {
        return failure("invalid semantic version " + quoted + ": empty or malformed build metadata");
      }
      v.build.emplace_back(id);
    }
    core = rest.substr(0, plus);
  }
  std::size_t dash = core.find('-');
  if (dash != std::string_view::npos) {
    for (auto id : split(core.substr(dash + 1), '.')) {
      // Only all-digit identifiers are barred from a leading zero: "01" fails, "0" and "0a" pass.
      if (!identifier_chars(id) || (all_digits(id) && id.size() > 1 && id[0] == '0'))
        return failure("invalid semantic version " + quoted + ": empty or malformed pre-release identifier");
      v.pre_release.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  auto numbers = split(core, '.');
  if (numbers.size() != 3 || !parse_number(numbers[0], v.major) || !parse_number(numbers[1], v.minor) ||
      !parse_number(numbers[2], v.patch))
    return failure("invalid semantic version " + quoted + ": expected MAJOR.MINOR.PATCH without leading zeros");
  return v;
}

int compare_precedence(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = compare_identifiers(a.pre_release[i], b.pre_release[i])) return c;
  }
  // With all shared identifiers equal, the longer list ranks higher: alpha is below alpha.1.
  if (a.pre_release.size() != b.pre_release.size()) return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
  return 0;
}

}  // namespace zk

/*
 * Turns JSON body fields and query values into typed C++ values, or throws bad_request naming the
 * field that does not fit. The optional field readers answer nullopt for an absent or null field,
 * which has() decides, and refuse a wrong type; the required readers build on them and turn
 * nullopt into an error. object_body comes first, since the other readers look fields up by key.
 * Nothing is kept between calls.
 */
#include "service/http/json_input.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "common/text/ascii_text.h"
#include "service/core/rules.h"

namespace zk::service::input {

const json& object_body(const ApiRequest& req) {
  const json& j = req.body_json();
  if (!j.is_object()) throw bad_request("The request body must be a JSON object");
  return j;
}

// A null counts as absent, so the readers can call at() after this check without meeting a missing
// key.
bool has(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && !it->is_null();
}

void check_text(const std::string& text, const char* key, std::size_t max_chars, bool multi_line) {
  if (has_control_chars(text, multi_line)) throw bad_request(std::string(key) + " must not contain control characters");
  // Zero means no limit. Code points are counted, not bytes, so "é" uses one of max_chars.
  if (max_chars > 0 && utf8_length(text) > max_chars)
    throw bad_request(std::string(key) + " must be at most " + std::to_string(max_chars) + " characters");
}

std::optional<std::string> optional_raw_text(const json& obj, const char* key) {
  if (!has(obj, key)) return std::nullopt;
  const auto& v = obj.at(key);
  if (!v.is_string()) throw bad_request(std::string(key) + " must be a text");
  return v.get<std::string>();
}

// Works on the raw text: spaces and control characters count towards the length and stay in the
// password.
std::string required_password(const json& obj, const char* key) {
  const std::string label = std::string(key) == "password" ? "Password" : key;
  auto p = optional_raw_text(obj, key);
  // A missing password gets the same answer as a short one; !p has to come first because *p needs
  // a value.
  if (!p || utf8_length(*p) < kMinPasswordChars)
    throw bad_request(label + " must be at least " + std::to_string(kMinPasswordChars) + " characters");
  if (utf8_length(*p) > kMaxPasswordChars)
    throw bad_request(label + " must be at most " + std::to_string(kMaxPasswordChars) + " characters");
  return *p;
}

std::optional<std::string> optional_text(const json& obj, const char* key, std::size_t max_chars) {
  auto t = optional_raw_text(obj, key);
  if (t) check_text(*t, key, max_chars);
  return t;
}

std::optional<std::string> optional_multiline_text(const json& obj, const char* key, std::size_t max_chars) {
  auto t = optional_raw_text(obj, key);
  if (t) check_text(*t, key, max_chars, true);
  return t;
}

std::string required_text(const json& obj, const char* key, std::size_t max_chars) {
  // No limit is passed here, so that max_chars applies to the trimmed text below: with a limit of
  // 5, "  abcde " passes as "abcde". Control characters in the padding are still refused, since
  // this check sees the text as sent.
  auto t = optional_text(obj, key);
  if (!t || is_blank(*t)) throw bad_request(std::string(key) + " is required");
  auto trimmed = trim_copy(*t);
  check_text(trimmed, key, max_chars);
  return trimmed;
}

std::optional<std::string> optional_label(const json& obj, const char* key) {
  if (!has(obj, key)) return std::nullopt;
  const auto& v = obj.at(key);
  if (v.is_string()) {
    check_text(v.get_ref<const std::string&>(), key, 0);
    return v.get<std::string>();
  }
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  // dump() keeps a fraction short: 2.5 becomes "2.5", where std::to_string would give "2.500000".
  if (v.is_number()) return v.dump();
  throw bad_request(std::string(key) + " must be a text or a number");
}

std::optional<double> parse_decimal(const std::string& raw) {
  std::string t = trim_copy(raw);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12abc" ends early and is refused;
  // "1e999" overflows to infinity and fails the finite test.
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
  // strtod also reads hex and "inf"; keep to plain decimals.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  return d;
}

std::optional<double> optional_number(const json& obj, const char* key) {
  if (!has(obj, key)) return std::nullopt;
  const auto& v = obj.at(key);
  if (v.is_number()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) throw bad_request(std::string(key) + " must be a number");
    return d;
  }
  if (v.is_string()) {
    auto d = parse_decimal(v.get<std::string>());
    if (!d) throw bad_request(std::string(key) + " must be a number");
    return d;
  }
  throw bad_request(std::string(key) + " must be a number");
}

double required_number(const json& obj, const char* key) {
  auto d = optional_number(obj, key);
  // Tests presence, not value: a field holding 0 is accepted.
  if (!d) throw bad_request(std::string(key) + " is required");
  return *d;
}

std::optional<std::int64_t> optional_integer(const json& obj, const char* key) {
  auto d = optional_number(obj, key);
  if (!d) return std::nullopt;
  // Up to 1e15 a double holds every whole number exactly, and the cast below stays in range.
  // "12.0" gives 12; 12.5 is refused.
  if (std::floor(*d) != *d || std::fabs(*d) > 1e15) throw bad_request(std::string(key) + " must be a whole number");
  return static_cast<std::int64_t>(*d);
}

std::optional<bool> optional_bool(const json& obj, const char* key) {
  if (!has(obj, key)) return std::nullopt;
  const auto& v = obj.at(key);
  if (v.is_boolean()) return v.get<bool>();
  // Only these two exact spellings count as text; "TRUE", "1" and the number 1 are refused.
  if (v.is_string()) {
    auto t = v.get<std::string>();
    if (t == "true") return true;
    if (t == "false") return false;
  }
  throw bad_request(std::string(key) + " must be true or false");
}

std::optional<std::string> optional_id(const json& obj, const char* key) {
  if (!has(obj, key)) return std::nullopt;
  const auto& v = obj.at(key);
  if (!v.is_string() || !is_valid_id(v.get<std::string>()))
    throw bad_request(std::string(key) + " must be an id (letters, digits, '-' or '_', at most 64)");
  return v.get<std::string>();
}

std::string required_id(const json& obj, const char* key) {
  auto id = optional_id(obj, key);
  if (!id) throw bad_request(std::string(key) + " is required");
  return *id;
}

std::optional<std::string> optional_query(const ApiRequest& req, const char* key) {
  auto v = req.query_value(key);
  // "?key=" reads as absent, so required_query refuses it too. Body texts differ: optional_text
  // hands back "" as a present value.
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::string required_query(const ApiRequest& req, const char* key) {
  auto v = optional_query(req, key);
  if (!v) throw bad_request(std::string(key) + " is required");
  return *v;
}

}  // namespace zk::service::input

/*
 * Turns order text into a JSON value and reads members from it without throwing on a wrong shape.
 * Each typed reader goes through order_member, which answers a shared null for whatever is absent,
 * so lookups can be chained and a failed type test becomes an empty optional. The label functions
 * try such readers in order of preference and end in a fixed text.
 */
#include "host/order/order_reader.h"

#include <limits>

#include "host/text/unicode_text.h"

namespace zk {
namespace {

// A static object, because order_member and order_items return references that must stay valid
// after the call.
const Json& null_json() {
  static const Json kNull;
  return kNull;
}

}  // namespace

// nlohmann prefixes its messages with an identifier such as "[json.exception.parse_error.101] ".
std::string json_error_description(const Json::exception& error) {
  std::string message = error.what();
  if (!message.empty() && message.front() == '[') {
    // Cuts through the first "] ": "[x] bad" has it at index 2, so four characters go and "bad"
    // remains. A message without it is kept whole.
    const auto close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  return message;
}

Result<Json> parse_order_json(std::string_view text) {
  // The JSON reader would skip a UTF-8 byte-order mark; RFC 8259 text does not begin with one.
  if (text.starts_with("\xEF\xBB\xBF"))
    return failure("parse error at line 1, column 1: a byte-order mark is not JSON text");
  // The parser reports faults by throwing; the exception stops here and becomes a failure.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return failure(json_error_description(e));
  }
}

// The reference points into `value` or to the shared null, so `value` must outlive its use.
const Json& order_member(const Json& value, std::string_view name) {
  if (!value.is_object()) return null_json();
  const auto found = value.find(name);
  return found == value.end() ? null_json() : *found;
}

std::optional<std::string> order_text(const Json& value, std::string_view name) {
  const Json& member = order_member(value, name);
  if (!member.is_string()) return std::nullopt;
  return member.get<std::string>();
}

std::optional<std::int64_t> order_int(const Json& value, std::string_view name) {
  const Json& member = order_member(value, name);
  // The parser keeps integers written without fraction or exponent as integer kinds; non-negative
  // ones arrive unsigned and count only while they fit a signed 64-bit integer.
  if (member.is_number_unsigned()) {
    const auto v = member.get<std::uint64_t>();
    // Tested before the cast: 9223372036854775807 passes, while 9223372036854775808 is absent
    // instead of turning negative.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  // Unsigned values have returned above, so this takes the negative ones that the parser stores as
  // signed.
  if (member.is_number_integer()) return member.get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> order_number(const Json& value, std::string_view name) {
  const Json& member = order_member(value, name);
  if (!member.is_number()) return std::nullopt;
  return member.get<double>();
}

const Json& order_items(const Json& order) {
  const Json& items = order_member(order, "items");
  return items.is_array() ? items : null_json();
}

// A number under either spelling wins over text under either: {"billNumber": "A7", "bill_number":
// 12} gives "12". An empty string counts as present and is returned as it is.
std::string bill_label(const Json& order) {
  if (auto n = order_int(order, "billNumber")) return std::to_string(*n);
  if (auto n = order_int(order, "bill_number")) return std::to_string(*n);
  if (auto t = order_text(order, "billNumber")) return *t;
  if (auto t = order_text(order, "bill_number")) return *t;
  // An order without a bill number is labelled by the first 8 code points of its id, counted so
  // that a multi-byte character is not split.
  if (auto id = order_text(order, "id")) return first_code_points(*id, 8);
  return "-";
}

std::string table_label(const Json& order) {
  if (auto t = order_text(order, "tableName")) return *t;
  if (auto t = order_text(order_member(order, "table"), "number")) return *t;
  return "N/A";
}

// When the nested object is missing, order_member gives null and order_text finds no name in it,
// so the next spelling is tried.
std::string item_name(const Json& item) {
  if (auto t = order_text(order_member(item, "menuItem"), "name")) return *t;
  if (auto t = order_text(order_member(item, "menu_item"), "name")) return *t;
  if (auto t = order_text(item, "name")) return *t;
  return "Unknown";
}

}  // namespace zk

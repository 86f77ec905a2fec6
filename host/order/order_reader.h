// Reading an order handed over as JSON text. A missing or mistyped member never fails: every
// lookup answers "absent" and the caller takes its fallback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace zk {

using Json = nlohmann::json;

// The JSON reader's description of a fault, without its internal identifier.
std::string json_error_description(const Json::exception& error);

// One JSON document (only white space around it, no byte-order mark); a repeated member keeps its
// last value. A failure is the parser's description.
Result<Json> parse_order_json(std::string_view text);

// The member `name` when `value` is an object holding it, else a null value. Lets nested lookups
// read as order_text(order_member(order, "table"), "number").
const Json& order_member(const Json& value, std::string_view name);

// A JSON string member.
std::optional<std::string> order_text(const Json& value, std::string_view name);
// A JSON number written without fraction or exponent that fits a signed 64-bit integer.
std::optional<std::int64_t> order_int(const Json& value, std::string_view name);
// Any JSON number, as a double.
std::optional<double> order_number(const Json& value, std::string_view name);

// The order's `items` when it is an array, else null.
const Json& order_items(const Json& order);

// Label resolvers shared by the kitchen ticket and the bill.
std::string bill_label(const Json& order);
std::string table_label(const Json& order);
std::string item_name(const Json& item);

}  // namespace zk

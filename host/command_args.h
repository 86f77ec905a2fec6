// Decoding of a command's arguments from the page's payload into typed values.
// Every failure is a description in the JSON reader's words; the dispatcher adds the
// "invalid args `key` for command `name`: " prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "host/command_types.h"

namespace zk {

// What an invocation carries: a JSON value (normally an object of top-level keys) or raw bytes.
struct InvocationPayload {
  bool is_bytes = false;
  nlohmann::json json = nlohmann::json::object();  // meaningful when !is_bytes

  static InvocationPayload from_json(nlohmann::json value) { return {false, std::move(value)}; }
  static InvocationPayload bytes() { return {true, nullptr}; }
};

// A decoded value or the description of why it could not be decoded.
template <typename T>
struct Decoded {
  std::optional<T> value;
  std::string error;  // set when !value

  bool ok() const { return value.has_value(); }
  static Decoded success(T v) { return {std::move(v), {}}; }
  static Decoded failure(std::string e) { return {std::nullopt, std::move(e)}; }
};

// The JSON text of an invocation's arguments (from the page or the command line), parsed. Text that nests
// deeper than kMaxJsonNesting is refused before it is parsed: decoding copies the values it takes.
Decoded<nlohmann::json> parse_invocation_arguments(std::string_view text);

// How the JSON reader names a value it found, e.g. "integer `5`", "string \"5\"", "null", "map".
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

// The top-level argument `key` of `command`: present in the payload or the matching failure.
Decoded<nlohmann::json> take_argument(const InvocationPayload& payload, std::string_view command,
                                      std::string_view key);

// A text argument: a JSON string.
Decoded<std::string> decode_text(const nlohmann::json& value);

// The arguments of offline_journal_write ({key, value}) and offline_journal_read ({key}). Failures are whole
// error texts: the argument prefix for a missing or non-text value, the key and size rules as they are.
struct JournalArgs {
  std::string key;
  std::string value;  // empty for a read
};
Decoded<JournalArgs> decode_journal_args(const InvocationPayload& payload, std::string_view command, bool with_value);

// The `args` record of the print commands, read field by field.
Decoded<PrintJobArgs> decode_print_job_args(const nlohmann::json& value);

// The `args` record of print_day_end_report, read the same way.
Decoded<DayEndReportArgs> decode_day_end_report_args(const nlohmann::json& value);

}  // namespace zk

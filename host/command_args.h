// Decoding of a command's arguments from the page's payload into typed values.
// Every failure is a description in the JSON reader's words; the dispatcher adds the
// "invalid args `key` for command `name`: " prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The JSON text of an invocation's arguments (from the page or the command line), parsed. Text that nests
// deeper than kMaxJsonNesting is refused before it is parsed: decoding copies the values it takes.
Result<nlohmann::json> parse_invocation_arguments(std::string_view text);

// How the JSON reader names a value it found, e.g. "integer `5`", "string \"5\"", "null", "map".
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

// The top-level argument `key` of `command`: present in the payload or the matching failure.
Result<nlohmann::json> take_argument(const InvocationPayload& payload, std::string_view command, std::string_view key);

// A text argument: a JSON string.
Result<std::string> decode_text(const nlohmann::json& value);

// "invalid args `KEY` for command `COMMAND`: DESCRIPTION", the one form of every argument error.
std::string argument_error(std::string_view command, std::string_view key, const std::string& description);

// The top-level argument `key` of `command` read by `decode`; any failure is an argument error.
template <typename T>
Result<T> decode_argument(const InvocationPayload& payload, std::string_view command, std::string_view key,
                          Result<T> (*decode)(const nlohmann::json&)) {
  auto raw = take_argument(payload, command, key);
  if (!raw) return failure(argument_error(command, key, raw.error()));
  auto value = decode(*raw);
  if (!value) return failure(argument_error(command, key, value.error()));
  return value;
}

// The arguments of offline_journal_write ({key, value}) and offline_journal_read ({key}). Failures are whole
// error texts: the argument prefix for a missing or non-text value, the key and size rules as they are.
struct JournalArgs {
  std::string key;
  std::string value;  // empty for a read
};
Result<JournalArgs> decode_journal_args(const InvocationPayload& payload, std::string_view command, bool with_value);

// The `args` record of the print commands, read field by field.
Result<PrintJobArgs> decode_print_job_args(const nlohmann::json& value);

// The `args` record of print_day_end_report, read the same way.
Result<DayEndReportArgs> decode_day_end_report_args(const nlohmann::json& value);

}  // namespace zk

#include "host/command_args.h"

#include "host/files/offline_journal.h"
#include "host/json_limits.h"

namespace zk {

using nlohmann::json;

Result<json> parse_invocation_arguments(std::string_view text) {
  ZK_TRY(check_json_nesting(text));
  try {
    return json::parse(text);
  } catch (const json::exception& e) {  // a number too large for a double is out_of_range, not parse_error
    return failure(e.what());
  }
}

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  return "byte array";
}

std::string invalid_type(const json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

Result<json> take_argument(const InvocationPayload& payload, std::string_view command, std::string_view key) {
  const std::string name(command);
  const std::string k(key);
  if (payload.is_bytes) {
    return failure("command " + name + " expected a value for key " + k + " but the IPC call used a bytes payload");
  }
  // A payload that is not an object holds no keys at all.
  if (payload.json.is_object()) {
    auto it = payload.json.find(k);
    if (it != payload.json.end()) return *it;
  }
  return failure("command " + name + " missing required key " + k);
}

Result<std::string> decode_text(const json& value) {
  if (!value.is_string()) return failure(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::string argument_error(std::string_view command, std::string_view key, const std::string& description) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + description;
}

Result<JournalArgs> decode_journal_args(const InvocationPayload& payload, std::string_view command, bool with_value) {
  JournalArgs args;
  ZK_TRY_ASSIGN(args.key, decode_argument(payload, command, "key", decode_text));
  ZK_TRY(check_journal_key(args.key));
  if (with_value) {
    ZK_TRY_ASSIGN(args.value, decode_argument(payload, command, "value", decode_text));
    ZK_TRY(check_journal_size(args.value.size()));
  }
  return args;
}

namespace {

constexpr std::string_view kPrintJobArgsName = "struct PrintJobArgs";
constexpr std::string_view kDayEndReportArgsName = "struct DayEndReportArgs";

// Required text field: absence is left for the caller to report after the whole object is read.
void read_required_text(const json& object, const char* field, std::string& out, bool& present, std::string& error) {
  auto it = object.find(field);
  if (it == object.end()) return;
  if (!it->is_string()) {
    error = invalid_type(*it, "a string");
    return;
  }
  out = it->get<std::string>();
  present = true;
}

// Optional text field: absent or null means none; anything but a string is a type error.
void read_optional_text(const json& object, const char* field, std::optional<std::string>& out, std::string& error) {
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return;
  if (!it->is_string()) {
    error = invalid_type(*it, "a string");
    return;
  }
  out = it->get<std::string>();
}

// Optional rounding mode: absent or null means "NONE"; the texts are the three variant names.
void read_rounding_mode(const json& object, RoundingMode& out, std::string& error) {
  auto it = object.find("rounding_mode");
  if (it == object.end() || it->is_null()) return;
  if (!it->is_string()) {
    error = invalid_type(*it, "a string");
    return;
  }
  const std::string& text = it->get_ref<const std::string&>();
  if (const auto mode = parse_rounding_mode(text)) {
    out = *mode;
  } else {
    error = "unknown variant `" + text + "`, expected one of `NONE`, `PAISA`, `RUPEE`";
  }
}

}  // namespace

Result<PrintJobArgs> decode_print_job_args(const json& value) {
  if (!value.is_object()) return failure(invalid_type(value, kPrintJobArgsName));

  // Values of the wrong type are reported before missing fields, the way a reader that walks the
  // whole object first and checks for completeness at the end reports them.
  PrintJobArgs args;
  std::string error;
  bool has_printer_name = false;
  bool has_order_json = false;

  auto read_required = [&](const char* field, std::string& out, bool& present) {
    if (!error.empty()) return;
    read_required_text(value, field, out, present, error);
  };
  auto read_text = [&](const char* field, std::optional<std::string>& out) {
    if (!error.empty()) return;
    read_optional_text(value, field, out, error);
  };

  read_required("printer_name", args.printer_name, has_printer_name);
  read_required("order_json", args.order_json, has_order_json);
  read_text("restaurant_name", args.restaurant_name);
  read_text("restaurant_address", args.restaurant_address);
  read_text("restaurant_phone", args.restaurant_phone);
  read_text("gst_number", args.gst_number);
  if (error.empty()) {
    auto it = value.find("gst_percent");
    if (it != value.end() && !it->is_null()) {
      if (it->is_number()) {
        args.gst_percent = it->get<double>();
      } else {
        error = invalid_type(*it, "f64");
      }
    }
  }
  read_text("staff_name", args.staff_name);
  read_text("upi_id", args.upi_id);
  if (error.empty()) read_rounding_mode(value, args.rounding_mode, error);

  if (!error.empty()) return failure(error);
  if (!has_printer_name) {
    // A present key with a wrong type would already have failed above, so absence is the only case.
    return failure("missing field `printer_name`");
  }
  if (!has_order_json) return failure("missing field `order_json`");
  return args;
}

Result<DayEndReportArgs> decode_day_end_report_args(const json& value) {
  if (!value.is_object()) return failure(invalid_type(value, kDayEndReportArgsName));

  // Wrong types first, then missing fields, as for the print record.
  DayEndReportArgs args;
  std::string error;
  bool has_printer_name = false;
  bool has_report_json = false;
  auto read_required = [&](const char* field, std::string& out, bool& present) {
    if (error.empty()) read_required_text(value, field, out, present, error);
  };
  auto read_text = [&](const char* field, std::optional<std::string>& out) {
    if (error.empty()) read_optional_text(value, field, out, error);
  };
  read_required("printer_name", args.printer_name, has_printer_name);
  read_required("report_json", args.report_json, has_report_json);
  read_text("restaurant_name", args.restaurant_name);
  read_text("restaurant_address", args.restaurant_address);
  read_text("restaurant_phone", args.restaurant_phone);
  read_text("gst_number", args.gst_number);

  if (!error.empty()) return failure(error);
  if (!has_printer_name) return failure("missing field `printer_name`");
  if (!has_report_json) return failure("missing field `report_json`");
  return args;
}

}  // namespace zk

// Records and results shared by the command dispatcher and the command implementations.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/money.h"
#include "common/result.h"

namespace zk {

// Argument record of print_kot_local and print_bill_local.
struct PrintJobArgs {
  std::string printer_name;
  std::string order_json;
  std::optional<std::string> restaurant_name;
  std::optional<std::string> restaurant_address;
  std::optional<std::string> restaurant_phone;
  std::optional<std::string> gst_number;
  std::optional<double> gst_percent;
  std::optional<std::string> staff_name;
  std::optional<std::string> upi_id;  // a bill still to be paid carries a UPI payment QR code
  RoundingMode rounding_mode = RoundingMode::kNone;
};

// Argument record of print_day_end_report.
struct DayEndReportArgs {
  std::string printer_name;
  std::string report_json;
  std::optional<std::string> restaurant_name;
  std::optional<std::string> restaurant_address;
  std::optional<std::string> restaurant_phone;
  std::optional<std::string> gst_number;
};

// What a command answers: a JSON result, or one error text shown to the user as it is.
using CommandResult = Result<nlohmann::json>;

// Pushes an event (name, payload) to the page; safe to call from any thread.
using EventEmitter = std::function<void(const std::string& event, const nlohmann::json& payload)>;

// The implementations behind the commands. get_app_version is answered by the dispatcher
// itself; an empty handler answers "<command> is not available in this build".
struct CommandHandlers {
  std::function<CommandResult(const PrintJobArgs&)> print_kot_local;
  std::function<CommandResult(const PrintJobArgs&)> print_bill_local;
  std::function<CommandResult(const DayEndReportArgs&)> print_day_end_report;
  std::function<CommandResult()> list_local_printers;
  std::function<CommandResult(const std::string& order_json, const std::string& target_dir)> save_order_locally;
  std::function<CommandResult(const std::string& content, const std::string& default_name)> save_csv_file;
  std::function<CommandResult()> select_directory;
  // Run on the background pool; may emit "update-progress".
  std::function<CommandResult(const EventEmitter&)> check_update_available;
  std::function<CommandResult(const EventEmitter&)> check_for_updates;
  // Run on the background pool: a write answers only once the document is on the disk.
  std::function<CommandResult(const std::string& key, const std::string& value)> offline_journal_write;
  std::function<CommandResult(const std::string& key)> offline_journal_read;
};

}  // namespace zk

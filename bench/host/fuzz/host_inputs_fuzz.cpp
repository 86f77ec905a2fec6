// libFuzzer target over the terminal's inputs from outside: the command dispatcher's argument decoding (the
// JSON text a page or `zaykora invoke` sends, for each command), the order readers (tickets, bill and log row
// from an order's JSON text) and the update manifest parser. The first byte picks the reader; for the
// dispatcher the second byte picks the command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/semver.h"
#include "host/command_args.h"
#include "host/dispatcher.h"
#include "host/files/order_log.h"
#include "host/order/order_reader.h"
#include "host/printing/customer_bill.h"
#include "host/printing/day_end_report.h"
#include "host/printing/kitchen_ticket.h"
#include "host/updater/update_manifest.h"

namespace {

using zk::CommandResult;

const char* const kCommands[] = {"print_kot_local",      "print_bill_local",       "list_local_printers",
                                 "save_order_locally",   "save_csv_file",          "select_directory",
                                 "get_app_version",      "check_update_available", "check_for_updates",
                                 "print_day_end_report", "offline_journal_write",  "offline_journal_read",
                                 "no_such_command"};

// Handlers that accept whatever was decoded, so that every decoding path runs to its end.
zk::CommandHandlers accepting_handlers() {
  zk::CommandHandlers h;
  h.print_kot_local = [](const zk::PrintJobArgs& args) {
    const auto order = zk::parse_order_json(args.order_json);
    if (order.ok()) (void)zk::build_kot(*order, args.staff_name, zk::LocalDateTime{2025, 3, 7, 9, 5, 42});
    return CommandResult("KOT sent to printer!");
  };
  h.print_bill_local = [](const zk::PrintJobArgs& args) {
    const auto order = zk::parse_order_json(args.order_json);
    if (order.ok()) (void)zk::build_bill(*order, args, zk::LocalDateTime{2025, 3, 7, 21, 45, 9});
    return CommandResult("Bill sent to printer!");
  };
  h.print_day_end_report = [](const zk::DayEndReportArgs& args) {
    const auto report = zk::parse_order_json(args.report_json);
    if (report.ok()) (void)zk::build_day_end_report(*report, args, zk::LocalDateTime{2025, 3, 7, 23, 10, 0});
    return CommandResult("Report sent to printer!");
  };
  h.offline_journal_write = [](const std::string&, const std::string&) { return CommandResult(nullptr); };
  h.offline_journal_read = [](const std::string&) { return CommandResult(nullptr); };
  h.list_local_printers = [] { return CommandResult(nlohmann::json::array()); };
  h.save_order_locally = [](const std::string& order_json, const std::string&) {
    const auto order = zk::parse_order_json(order_json);
    if (order.ok()) (void)zk::order_log_row(*order);
    return CommandResult("LocalOrders/March_2025_Orders.csv");
  };
  h.save_csv_file = [](const std::string&, const std::string&) { return CommandResult(false); };
  h.select_directory = [] { return CommandResult(nullptr); };
  h.check_update_available = [](const zk::EventEmitter&) { return CommandResult(nullptr); };
  h.check_for_updates = [](const zk::EventEmitter& emit) {
    emit("update-progress", nlohmann::json{{"downloaded", 1}, {"total", nullptr}, {"percent", 0.0}});
    return CommandResult(false);
  };
  return h;
}

void dispatch(std::uint8_t command, std::string_view text) {
  auto parsed = zk::parse_invocation_arguments(text);
  if (!parsed.ok()) return;
  static zk::Dispatcher dispatcher(
      accepting_handlers(), [](std::function<void()> task) { task(); }, [](const std::string&, const std::string&) {});
  int answers = 0;
  dispatcher.dispatch(kCommands[command % std::size(kCommands)],
                      zk::InvocationPayload::from_json(std::move(parsed).value()),
                      [&](const zk::InvocationReply&) { ++answers; });
  if (answers != 1) __builtin_trap();  // every invocation is answered exactly once
}

void read_order(std::string_view text) {
  const auto order = zk::parse_order_json(text);
  if (!order.ok()) return;
  (void)zk::kot_quantities(zk::order_items(*order));
  (void)zk::build_kot(*order, std::nullopt, zk::LocalDateTime{2024, 12, 31, 23, 59, 59});
  zk::PrintJobArgs args;
  args.restaurant_name = "Zaykora";
  args.gst_percent = 5.0;
  (void)zk::build_bill(*order, args, zk::LocalDateTime{2024, 12, 31, 23, 59, 59});
  (void)zk::order_log_row(*order);
}

void read_manifest(std::string_view text) {
  auto manifest = zk::updater::parse_manifest(text);
  if (!manifest) return;
  const auto running = zk::parse_semver("0.2.9004").value();
  (void)zk::compare_precedence(manifest->parsed_version, running);
  (void)zk::updater::select_platform(*manifest, {"linux-x86_64", "linux-x86_64-nsis"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 3) {
    case 0:
      dispatch(data[1], text);
      break;
    case 1:
      read_order(text);
      break;
    case 2:
      read_manifest(text);
      break;
  }
  return 0;
}

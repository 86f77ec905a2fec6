#include "host/printing/print_commands.h"

#include "host/printing/customer_bill.h"
#include "host/printing/day_end_report.h"
#include "host/printing/kitchen_ticket.h"

namespace zk {
namespace {

std::string kot_bytes(const Json& order, const PrintJobArgs& args, const LocalDateTime& now) {
  return build_kot(order, args.staff_name, now);
}

}  // namespace

PrintCommands::PrintCommands(PrinterAccess& printers, std::function<RawJobSettings()> settings, WallClock clock)
    : printers_(printers), settings_(std::move(settings)), clock_(std::move(clock)) {}

CommandOutcome PrintCommands::print(const PrintJobArgs& args,
                                    std::string (*build)(const Json&, const PrintJobArgs&, const LocalDateTime&),
                                    const char* success) {
  const ParsedOrder order = parse_order_json(args.order_json);
  if (!order.ok) return CommandOutcome::failure("Invalid order JSON: " + order.error);
  const std::string bytes = build(order.value, args, local_date_time(clock_()));
  if (auto error = send_raw_job(printers_, settings_(), args.printer_name, bytes)) {
    return CommandOutcome::failure(*error);
  }
  return CommandOutcome::success(success);
}

CommandOutcome PrintCommands::print_kot_local(const PrintJobArgs& args) {
  return print(args, &kot_bytes, "KOT sent to printer!");
}

CommandOutcome PrintCommands::print_bill_local(const PrintJobArgs& args) {
  return print(args, &build_bill, "Bill sent to printer!");
}

CommandOutcome PrintCommands::print_day_end_report(const DayEndReportArgs& args) {
  const ParsedOrder report = parse_order_json(args.report_json);
  if (!report.ok) return CommandOutcome::failure("Invalid report JSON: " + report.error);
  // Any other document would print a day of zeros as if it were true.
  if (!report.value.is_object()) return CommandOutcome::failure("Invalid report JSON: the report is not an object");
  const std::string bytes = build_day_end_report(report.value, args, local_date_time(clock_()));
  if (auto error = send_raw_job(printers_, settings_(), args.printer_name, bytes)) {
    return CommandOutcome::failure(*error);
  }
  return CommandOutcome::success(nullptr);
}

CommandOutcome PrintCommands::list_local_printers() {
  PrinterListing listing = printers_.list_printers();
  if (!listing.ok) return CommandOutcome::failure(listing.error);
  return CommandOutcome::success(listing.names);
}

}  // namespace zk

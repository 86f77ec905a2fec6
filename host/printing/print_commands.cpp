/*
 * Carries a print command from its JSON text to the printer: parse, build the ticket's bytes in
 * memory, send, stopping at the first failure. The kitchen ticket and the bill share one path that
 * takes the builder as a function pointer, while the report has its own argument type and repeats
 * the steps itself. Only sending is serialised, so a job waiting its turn is already built and
 * carries the time from before the wait.
 */
#include "host/printing/print_commands.h"

#include "host/printing/customer_bill.h"
#include "host/printing/day_end_report.h"
#include "host/printing/kitchen_ticket.h"

namespace zk {
namespace {

// Gives build_kot the signature that print expects; only the staff name is needed from the
// arguments.
std::string kot_bytes(const Json& order, const PrintJobArgs& args, const LocalDateTime& now) {
  return build_kot(order, args.staff_name, now);
}

}  // namespace

PrintCommands::PrintCommands(PrinterAccess& printers, std::function<RawJobSettings()> settings, WallClock clock)
    : printers_(printers), settings_(std::move(settings)), clock_(std::move(clock)) {}

// The bytes are complete before anything is sent, so a parse error or an exception from the
// builder prints nothing. The success text is answered only when sending reported no failure.
CommandResult PrintCommands::print(const PrintJobArgs& args,
                                   std::string (*build)(const Json&, const PrintJobArgs&, const LocalDateTime&),
                                   const char* success) {
  const auto order = parse_order_json(args.order_json);
  if (!order) return failure("Invalid order JSON: " + order.error());
  const std::string bytes = build(*order, args, local_date_time(clock_()));
  ZK_TRY(send(args.printer_name, bytes));
  return success;
}

CommandResult PrintCommands::print_kot_local(const PrintJobArgs& args) {
  return print(args, &kot_bytes, "KOT sent to printer!");
}

CommandResult PrintCommands::print_bill_local(const PrintJobArgs& args) {
  return print(args, &build_bill, "Bill sent to printer!");
}

CommandResult PrintCommands::print_day_end_report(const DayEndReportArgs& args) {
  const auto report = parse_order_json(args.report_json);
  if (!report) return failure("Invalid report JSON: " + report.error());
  // Any other document would print a day of zeros as if it were true.
  if (!report->is_object()) return failure("Invalid report JSON: the report is not an object");
  const std::string bytes = build_day_end_report(*report, args, local_date_time(clock_()));
  ZK_TRY(send(args.printer_name, bytes));
  return nullptr;
}

Result<void> PrintCommands::send(const std::string& printer_name, const std::string& bytes) {
  // Held until the job has ended, and taken before the settings are read, so two jobs never call
  // settings_ at once.
  std::lock_guard lock(job_mutex_);
  return send_raw_job(printers_, settings_(), printer_name, bytes);
}

CommandResult PrintCommands::list_local_printers() {
  ZK_TRY_ASSIGN(std::vector<std::string> names, printers_.list_printers());
  return names;
}

}  // namespace zk

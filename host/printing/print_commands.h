// print_kot_local, print_bill_local, print_day_end_report and list_local_printers.
#pragma once

#include <functional>
#include <mutex>

#include "host/command_types.h"
#include "host/order/order_reader.h"
#include "host/printing/printer_access.h"
#include "host/printing/raw_job.h"
#include "host/printing/ticket_time.h"

namespace zk {

class PrintCommands {
 public:
  // `settings` is asked once per job, so the environment is read at the time of printing.
  PrintCommands(PrinterAccess& printers, std::function<RawJobSettings()> settings, WallClock clock);

  CommandResult print_kot_local(const PrintJobArgs& args);           // "KOT sent to printer!"
  CommandResult print_bill_local(const PrintJobArgs& args);          // "Bill sent to printer!"
  CommandResult print_day_end_report(const DayEndReportArgs& args);  // null
  CommandResult list_local_printers();                               // list of names

 private:
  CommandResult print(const PrintJobArgs& args,
                      std::string (*build)(const Json&, const PrintJobArgs&, const LocalDateTime&),
                      const char* success);

  // Jobs share the job file: one at a time, whichever thread asks.
  Result<void> send(const std::string& printer_name, const std::string& bytes);

  PrinterAccess& printers_;
  std::mutex job_mutex_;
  std::function<RawJobSettings()> settings_;
  WallClock clock_;
};

}  // namespace zk

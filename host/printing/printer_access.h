// The printers of this PC, as the print commands see them. One implementation per platform
// (host/platform/cups_printer_access.* on Linux).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zk {

// The longest a whole print job (the printer check and the submission) may wait on the printing system; then
// it fails with the cause below, so a stuck scheduler or printer never holds a command for long.
inline constexpr std::chrono::seconds kPrintJobLimit{15};
inline constexpr const char* kPrinterNoAnswer = "the printer did not answer";
// The whole job was handed over but its confirmation never came: the ticket may be out, and printing it again
// may give the kitchen a second one. Said instead of a failure, in these words, so the interface can tell.
inline constexpr const char* kPrintOutcomeUnknown =
    "The printer may have printed this ticket. Check before printing again.";

class PrinterAccess {
 public:
  virtual ~PrinterAccess() = default;

  // The printer names, or one complete error text.
  virtual Result<std::vector<std::string>> list_printers() = 0;

  // Checks that the named printer can take a job now; a failure is a complete error text.
  virtual Result<void> check_printer(const std::string& printer_name) = 0;

  // Submits the bytes unchanged as one raw job; a failure is a complete error text: "Print job failed: " and
  // the cause of the call that failed, or kPrintOutcomeUnknown.
  virtual Result<void> submit_raw_job(const std::string& printer_name, std::string_view bytes) = 0;
};

}  // namespace zk

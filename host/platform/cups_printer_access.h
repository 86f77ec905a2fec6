// Printer access through the CUPS scheduler (libcups): destinations for the listing, one raw job
// per ticket.
#pragma once

#include <chrono>

#include "host/printing/printer_access.h"

namespace zk {

class CupsPrinterAccess final : public PrinterAccess {
 public:
  // `job_limit` bounds a whole job: a third of it for the printer check, the rest for the submission.
  explicit CupsPrinterAccess(std::chrono::milliseconds job_limit = kPrintJobLimit) : job_limit_(job_limit) {}

  // Names of the scheduler's printers and classes (instances are left out), sorted by CUPS.
  Result<std::vector<std::string>> list_printers() override;
  // The destination must exist, accept jobs and not be stopped.
  Result<void> check_printer(const std::string& printer_name) override;
  // Create-Job + cupsStartDocument(CUPS_FORMAT_RAW) + cupsWriteRequestData + the scheduler's answer,
  // titled "ZaykoraJob", on a connection of its own whose every wait ends at the job's deadline. A job that
  // fails after creation is cancelled so it cannot linger; one whose answer is lost after every byte was
  // handed over is reported as kPrintOutcomeUnknown.
  Result<void> submit_raw_job(const std::string& printer_name, std::string_view bytes) override;

 private:
  std::chrono::milliseconds job_limit_;
};

}  // namespace zk

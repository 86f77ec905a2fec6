// Printer access through the CUPS scheduler (libcups): destinations for the listing, one raw job
// per ticket.
#pragma once

#include "host/printing/printer_access.h"

namespace zk {

class CupsPrinterAccess final : public PrinterAccess {
 public:
  // Names of the scheduler's printers and classes (instances are left out), sorted by CUPS.
  Result<std::vector<std::string>> list_printers() override;
  // The destination must exist, accept jobs and not be stopped.
  Result<void> check_printer(const std::string& printer_name) override;
  // cupsCreateJob + cupsStartDocument(CUPS_FORMAT_RAW) + cupsWriteRequestData + cupsFinishDocument,
  // titled "ZaykoraJob". A job that fails after creation is cancelled so it cannot linger.
  Result<void> submit_raw_job(const std::string& printer_name, std::string_view bytes) override;
};

}  // namespace zk

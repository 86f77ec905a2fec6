// Printers through the Windows spooler: EnumPrintersW for the list, and a raw job (datatype "RAW") handed to
// OpenPrinterW / StartDocPrinterW / WritePrinter / EndDocPrinter, so the bytes reach the printer unchanged.
#pragma once

#include "host/printing/printer_access.h"

namespace zk {

class SpoolerPrinterAccess : public PrinterAccess {
 public:
  Result<std::vector<std::string>> list_printers() override;
  Result<void> check_printer(const std::string& printer_name) override;
  Result<void> submit_raw_job(const std::string& printer_name, std::string_view bytes) override;
};

}  // namespace zk

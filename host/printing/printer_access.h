// The printers of this PC, as the print commands see them. One implementation per platform
// (host/platform/cups_printer_access.* on Linux).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zk {

class PrinterAccess {
 public:
  virtual ~PrinterAccess() = default;

  // The printer names, or one complete error text.
  virtual Result<std::vector<std::string>> list_printers() = 0;

  // Checks that the named printer can take a job now; a failure is a complete error text.
  virtual Result<void> check_printer(const std::string& printer_name) = 0;

  // Submits the bytes unchanged as one raw job; a failure is a complete error text.
  virtual Result<void> submit_raw_job(const std::string& printer_name, std::string_view bytes) = 0;
};

}  // namespace zk

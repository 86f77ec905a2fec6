// The printers of this PC, as the print commands see them. One implementation per platform
// (host/platform/cups_printer_access.* on Linux).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Printer names, or one complete error text.
struct PrinterListing {
  bool ok = true;
  std::vector<std::string> names;
  std::string error;
};

class PrinterAccess {
 public:
  virtual ~PrinterAccess() = default;

  virtual PrinterListing list_printers() = 0;

  // Checks that the named printer can take a job now. Answers a complete error text, or nothing.
  virtual std::optional<std::string> check_printer(const std::string& printer_name) = 0;

  // Submits the bytes unchanged as one raw job. Answers a complete error text, or nothing.
  virtual std::optional<std::string> submit_raw_job(const std::string& printer_name, std::string_view bytes) = 0;
};

}  // namespace zk

#include "host/platform/windows/spooler_printer_access.h"

#include <windows.h>

#include <winspool.h>

#include <memory>

#include "host/platform/windows/win32_text.h"

namespace zk {
namespace {

constexpr wchar_t kDocumentName[] = L"ZaykoraJob";
constexpr wchar_t kRawDatatype[] = L"RAW";

std::string job_failure(const std::string& description) { return "Print job failed: " + description; }

struct PrinterClose {
  void operator()(HANDLE printer) const { ::ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterClose>;

// The printer opened for printing, or the system's description of why not (an unknown name is error 1801).
Result<PrinterHandle> open_printer(const std::string& printer_name) {
  // An empty name would open the print server instead of a printer.
  if (printer_name.empty()) return failure(win32::describe(ERROR_INVALID_PRINTER_NAME));
  std::wstring name = win32::wide(printer_name);
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  HANDLE printer = nullptr;
  if (!::OpenPrinterW(name.data(), &printer, &defaults)) return failure(win32::describe_last_error());
  return PrinterHandle(printer);
}

}  // namespace

Result<std::vector<std::string>> SpoolerPrinterAccess::list_printers() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  std::unique_ptr<BYTE[]> buffer;
  // The list can grow between the size query and the read: ask again with the new size.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD size = needed;
    buffer = std::make_unique<BYTE[]>(size > 0 ? size : 1);
    if (::EnumPrintersW(flags, nullptr, 4, size > 0 ? buffer.get() : nullptr, size, &needed, &count)) break;
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || attempt == 3) {
      return failure("Failed to list printers: " + win32::describe_last_error());
    }
  }
  std::vector<std::string> names;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.get());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pPrinterName) names.push_back(win32::utf8(printers[i].pPrinterName));
  }
  return names;
}

Result<void> SpoolerPrinterAccess::check_printer(const std::string& printer_name) {
  auto printer = open_printer(printer_name);
  if (!printer) return failure(job_failure(printer.error()));
  // A paused queue would take the job and hold it: the kitchen would never see the ticket.
  DWORD needed = 0;
  ::GetPrinterW(printer->get(), 6, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_6)) {
    auto info = std::make_unique<BYTE[]>(needed);
    if (::GetPrinterW(printer->get(), 6, info.get(), needed, &needed)) {
      const DWORD status = reinterpret_cast<const PRINTER_INFO_6*>(info.get())->dwStatus;
      if (status & PRINTER_STATUS_PAUSED) {
        return failure(job_failure("Destination \"" + printer_name + "\" is stopped."));
      }
    }
  }
  return {};
}

Result<void> SpoolerPrinterAccess::submit_raw_job(const std::string& printer_name, std::string_view bytes) {
  auto printer = open_printer(printer_name);
  if (!printer) return failure(job_failure(printer.error()));
  DOC_INFO_1W document{};
  document.pDocName = const_cast<wchar_t*>(kDocumentName);
  document.pOutputFile = nullptr;
  document.pDatatype = const_cast<wchar_t*>(kRawDatatype);
  if (::StartDocPrinterW(printer->get(), 1, reinterpret_cast<BYTE*>(&document)) == 0) {
    return failure(job_failure(win32::describe_last_error()));
  }
  // The whole stream in one document: a partial write is continued, a write that takes nothing fails.
  std::string error;
  while (!bytes.empty() && error.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WritePrinter(printer->get(), const_cast<char*>(bytes.data()), chunk, &written)) {
      error = win32::describe_last_error();
    } else if (written == 0) {
      error = "the printer took none of the bytes";
    } else {
      bytes.remove_prefix(written);
    }
  }
  if (!error.empty()) {
    // A job that ends half-written must not print: it is cancelled, not finished.
    ::AbortPrinter(printer->get());
    return failure(job_failure(error));
  }
  if (!::EndDocPrinter(printer->get())) return failure(job_failure(win32::describe_last_error()));
  return {};
}

}  // namespace zk

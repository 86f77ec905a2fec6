#include "host/printing/raw_job.h"

#include <cstdlib>

#include "host/files/full_write.h"
#include "host/printing/print_capture.h"

namespace zk {

RawJobSettings raw_job_settings(const char* tmpdir, const char* capture_dir) {
  RawJobSettings settings;
  const std::filesystem::path temp = tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
  settings.job_file = temp / kJobFileName;
  if (capture_dir && *capture_dir) settings.capture_dir = std::filesystem::path(capture_dir);
  return settings;
}

RawJobSettings raw_job_settings_from_environment() {
  return raw_job_settings(std::getenv("TMPDIR"), std::getenv(kPrintCaptureVariable));
}

std::optional<std::string> send_raw_job(PrinterAccess& printers, const RawJobSettings& settings,
                                        const std::string& printer_name, std::string_view bytes) {
  // O_NOFOLLOW: the job file sits in a shared temporary folder, where a planted link must not
  // redirect the write to another file.
  if (auto error = write_whole_file(settings.job_file, bytes, FileMode::kPrivateNoFollow)) {
    return "Failed to write temp file: " + error.message();
  }
  if (auto refusal = printers.check_printer(printer_name)) return refusal;
  if (settings.capture_dir) return capture_print_job(*settings.capture_dir, bytes);
  return printers.submit_raw_job(printer_name, bytes);
}

}  // namespace zk

// send_raw_job: hands finished ticket bytes to one printer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/io/private_folder.h"
#include "host/printing/printer_access.h"

namespace zk {

inline constexpr const char* kJobFileName = "zk_escpos_job.bin";
inline constexpr const char* kPrintCaptureVariable = "ZAYKORA_PRINT_CAPTURE_DIR";

struct RawJobSettings {
  std::filesystem::path job_file;                    // overwritten by every job, never deleted
  std::optional<std::filesystem::path> capture_dir;  // when set, jobs are captured, not submitted
  // The job file's folder is made (mode 0700) when missing and must belong to this user alone.
  bool private_folder = false;
};

// The job file lives in a folder of the user's own, so that accounts never share it: the runtime
// folder (`runtime_dir`, $XDG_RUNTIME_DIR) when one is given as an absolute path, else the folder
// "zaykora-<uid>" in $TMPDIR (else /tmp). The capture folder comes from ZAYKORA_PRINT_CAPTURE_DIR.
RawJobSettings raw_job_settings(const char* runtime_dir, const char* tmpdir, const char* capture_dir, UserId uid);
// The same from the environment; a runtime folder that is not private to this user is not used.
RawJobSettings raw_job_settings_from_environment();

// Writes the job file (creating or truncating it), checks the printer, then either captures the
// bytes as the next numbered file or submits them; a failure is a complete error text.
// Jobs must not overlap: PrintCommands runs them one at a time.
Result<void> send_raw_job(PrinterAccess& printers, const RawJobSettings& settings, const std::string& printer_name,
                          std::string_view bytes);

}  // namespace zk

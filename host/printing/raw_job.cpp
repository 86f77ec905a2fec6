/*
 * Works out where a print job is stored from the environment, then carries the job's bytes to the
 * printer. The settings are built first and handed to the sending step, which reads no path
 * variables itself. Sending goes folder, job file, printer check, then capture or submission, and
 * the first failure ends the job.
 */
#include "host/printing/raw_job.h"

#include <cstdlib>

#include "common/io/full_write.h"
#include "host/io/private_folder.h"
#include "host/io/utf8_path.h"
#include "host/printing/print_capture.h"

namespace zk {

RawJobSettings raw_job_settings(const char* runtime_dir, const char* tmpdir, const char* capture_dir, UserId uid) {
  RawJobSettings settings;
  settings.private_folder = true;
  // Only an absolute runtime folder counts (relative values are to be ignored).
  if (runtime_dir && runtime_dir[0] == '/') {
    settings.job_file = path_from_utf8(runtime_dir) / kJobFileName;
  } else {
    // An empty TMPDIR counts as unset: with no runtime folder, uid 1000 gets
    // /tmp/zaykora-1000/zk_escpos_job.bin.
    const std::filesystem::path temp = tmpdir && *tmpdir ? path_from_utf8(tmpdir) : std::filesystem::path("/tmp");
    settings.job_file = temp / ("zaykora-" + std::to_string(uid)) / kJobFileName;
  }
  if (capture_dir && *capture_dir) settings.capture_dir = path_from_utf8(capture_dir);
  return settings;
}

RawJobSettings raw_job_settings_from_environment() {
  const UserId uid = current_user_id();
  const char* runtime_dir = user_runtime_folder();
  // Dropping the pointer makes raw_job_settings take its temporary folder branch.
  if (runtime_dir && !check_private_folder(runtime_dir, uid)) runtime_dir = nullptr;
  return raw_job_settings(runtime_dir, user_temporary_folder(), std::getenv(kPrintCaptureVariable), uid);
}

Result<void> send_raw_job(PrinterAccess& printers, const RawJobSettings& settings, const std::string& printer_name,
                          std::string_view bytes) {
  if (settings.private_folder) {
    auto folder = ensure_private_folder(settings.job_file.parent_path(), current_user_id());
    if (!folder) return failure("Failed to write temp file: " + folder.error());
  }
  // O_NOFOLLOW: a link at the job file's name must not redirect the write to another file.
  if (auto error = write_whole_file(settings.job_file, bytes, FileMode::kPrivateNoFollow)) {
    return failure("Failed to write temp file: " + error.message());
  }
  // Comes before the capture branch, so a captured job needs a usable printer too. The job file is
  // already written when this refuses.
  ZK_TRY(printers.check_printer(printer_name));
  if (settings.capture_dir) return capture_print_job(*settings.capture_dir, bytes);
  return printers.submit_raw_job(printer_name, bytes);
}

}  // namespace zk

// Composition root on Windows: the spooler, Win32 files and dialogs, WinHTTP and the NSIS installer.
#include <cstdlib>

#include "host/command_table.h"
#include "host/files/offline_journal.h"
#include "host/io/private_folder.h"
#include "host/io/utf8_path.h"
#include "host/platform/command_wiring.h"
#include "host/platform/windows/nsis_installer_launcher.h"
#include "host/platform/windows/spooler_printer_access.h"
#include "host/platform/windows/webview2_window.h"
#include "host/platform/windows/win32_file_dialogs.h"
#include "host/platform/windows/winhttp_client.h"

namespace zk {
namespace {

// The job file is "zk_escpos_job.bin" in the user's temporary folder, which Windows keeps per user.
RawJobSettings windows_raw_job_settings() {
  RawJobSettings settings;
  const char* temp = user_temporary_folder();
  settings.job_file = (temp ? path_from_utf8(temp) : std::filesystem::path(L".")) / kJobFileName;
  const char* capture = std::getenv(kPrintCaptureVariable);
  if (capture && *capture) settings.capture_dir = path_from_utf8(capture);
  return settings;
}

}  // namespace

CommandHandlers make_command_handlers() {
  static SpoolerPrinterAccess printers;
  static Win32FileDialogs dialogs;
  static const OfflineJournal journal = [] {
    const auto data = windows_data_folder();
    return OfflineJournal(data.empty() ? data : data / kJournalFolderName);
  }();
  return wire_command_handlers({
      .printers = printers,
      .raw_job_settings = windows_raw_job_settings,
      .dialogs = dialogs,
      .make_http_client = [] { return std::make_unique<WinHttpClient>(); },
      .make_installer_launcher = [] { return std::make_unique<NsisInstallerLauncher>(); },
      .journal = journal,
  });
}

}  // namespace zk

// Composition root on Windows: the spooler, Win32 files and dialogs, WinHTTP and the NSIS installer.
#include <cstdlib>

#include "host/files/csv_export.h"
#include "host/files/offline_journal.h"
#include "host/files/order_log.h"
#include "host/io/private_folder.h"
#include "host/io/utf8_path.h"
#include "host/platform/command_wiring.h"
#include "host/platform/windows/nsis_installer_launcher.h"
#include "host/platform/windows/spooler_printer_access.h"
#include "host/platform/windows/webview2_window.h"
#include "host/platform/windows/win32_file_dialogs.h"
#include "host/platform/windows/winhttp_client.h"
#include "host/printing/print_commands.h"
#include "host/updater/update_service.h"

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
  CommandHandlers handlers;
  // printing: print_kot_local, print_bill_local, print_day_end_report, list_local_printers
  static SpoolerPrinterAccess printers;
  static PrintCommands printing(printers, windows_raw_job_settings, [] { return std::chrono::system_clock::now(); });
  handlers.print_kot_local = [](const PrintJobArgs& args) { return printing.print_kot_local(args); };
  handlers.print_bill_local = [](const PrintJobArgs& args) { return printing.print_bill_local(args); };
  handlers.print_day_end_report = [](const DayEndReportArgs& args) { return printing.print_day_end_report(args); };
  handlers.list_local_printers = [] { return printing.list_local_printers(); };
  // files: save_order_locally, save_csv_file, select_directory
  static Win32FileDialogs dialogs;
  handlers.save_order_locally = [](const std::string& order_json, const std::string& target_dir) {
    return save_order_locally(order_json, target_dir, std::chrono::system_clock::now());
  };
  handlers.save_csv_file = [](const std::string& content, const std::string& default_name) {
    return save_csv_file(dialogs, content, default_name);
  };
  handlers.select_directory = [] { return select_directory(dialogs); };
  // updates: check_update_available, check_for_updates
  handlers.check_update_available = [](const EventEmitter&) {
    WinHttpClient http;
    return updater::check_update_available(updater::build_updater_settings(), http);
  };
  handlers.check_for_updates = [](const EventEmitter& emit) {
    WinHttpClient http;
    NsisInstallerLauncher launcher;
    return updater::check_for_updates(updater::build_updater_settings(), http, launcher, emit);
  };
  // offline journal: offline_journal_write, offline_journal_read
  static const OfflineJournal journal = [] {
    const auto data = windows_data_folder();
    return OfflineJournal(data.empty() ? data : data / kJournalFolderName);
  }();
  handlers.offline_journal_write = [](const std::string& key, const std::string& value) {
    return journal.write(key, value);
  };
  handlers.offline_journal_read = [](const std::string& key) { return journal.read(key); };
  return handlers;
}

}  // namespace zk

#include "host/platform/command_wiring.h"

#include "host/files/csv_export.h"
#include "host/files/offline_journal.h"
#include "host/files/order_log.h"
#include "host/platform/cups_printer_access.h"
#include "host/platform/curl_http_client.h"
#include "host/platform/installer_linux.h"
#include "host/platform/on_demand_file_dialogs.h"
#include "host/printing/print_commands.h"
#include "host/updater/update_service.h"

namespace zk {

CommandHandlers make_command_handlers() {
  CommandHandlers handlers;
  // printing: print_kot_local, print_bill_local, print_day_end_report, list_local_printers
  static CupsPrinterAccess printers;
  static PrintCommands printing(printers, raw_job_settings_from_environment,
                                [] { return std::chrono::system_clock::now(); });
  handlers.print_kot_local = [](const PrintJobArgs& args) { return printing.print_kot_local(args); };
  handlers.print_bill_local = [](const PrintJobArgs& args) { return printing.print_bill_local(args); };
  handlers.print_day_end_report = [](const DayEndReportArgs& args) { return printing.print_day_end_report(args); };
  handlers.list_local_printers = [] { return printing.list_local_printers(); };
  // files: save_order_locally, save_csv_file, select_directory
  static OnDemandFileDialogs dialogs;  // loads the GTK module on the first dialog
  handlers.save_order_locally = [](const std::string& order_json, const std::string& target_dir) {
    return save_order_locally(order_json, target_dir, std::chrono::system_clock::now());
  };
  handlers.save_csv_file = [](const std::string& content, const std::string& default_name) {
    return save_csv_file(dialogs, content, default_name);
  };
  handlers.select_directory = [] { return select_directory(dialogs); };
  // updates: check_update_available, check_for_updates
  handlers.check_update_available = [](const EventEmitter&) {
    CurlHttpClient http;
    return updater::check_update_available(updater::build_updater_settings(), http);
  };
  handlers.check_for_updates = [](const EventEmitter& emit) {
    CurlHttpClient http;
    DetachedInstallerLauncher launcher;
    return updater::check_for_updates(updater::build_updater_settings(), http, launcher, emit);
  };
  // offline journal: offline_journal_write, offline_journal_read
  static const OfflineJournal journal = journal_from_environment();
  handlers.offline_journal_write = [](const std::string& key, const std::string& value) {
    return journal.write(key, value);
  };
  handlers.offline_journal_read = [](const std::string& key) { return journal.read(key); };
  return handlers;
}

}  // namespace zk

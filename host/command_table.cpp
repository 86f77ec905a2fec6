/*
 * Builds the handlers that the dispatcher calls for the page's commands, binding the platform
 * services to the printing, file, update and journal code. Wiring constructs only the shared
 * printing object; the time, HTTP clients and installer launchers are obtained when a handler is
 * called. The handlers keep plain pointers to the dialogs and the journal, so both must outlive
 * every copy of them.
 */
#include "host/command_table.h"

#include <chrono>

#include "host/files/csv_export.h"
#include "host/files/order_log.h"
#include "host/printing/print_commands.h"
#include "host/updater/update_service.h"

namespace zk {

CommandHandlers wire_command_handlers(const PlatformServices& services) {
  CommandHandlers handlers;
  // printing: print_kot_local, print_bill_local, print_day_end_report, list_local_printers
  auto printing = std::make_shared<PrintCommands>(services.printers, services.raw_job_settings,
                                                  [] { return std::chrono::system_clock::now(); });
  // The four printing handlers share one PrintCommands through this pointer, which keeps it alive
  // until the last copy of them is gone.
  handlers.print_kot_local = [printing](const PrintJobArgs& args) { return printing->print_kot_local(args); };
  handlers.print_bill_local = [printing](const PrintJobArgs& args) { return printing->print_bill_local(args); };
  handlers.print_day_end_report = [printing](const DayEndReportArgs& args) {
    return printing->print_day_end_report(args);
  };
  handlers.list_local_printers = [printing] { return printing->list_local_printers(); };
  // files: save_order_locally, save_csv_file, select_directory
  FileDialogs* dialogs = &services.dialogs;
  handlers.save_order_locally = [](const std::string& order_json, const std::string& target_dir) {
    return save_order_locally(order_json, target_dir, std::chrono::system_clock::now());
  };
  // Captures the address of the dialogs rather than `services`, because the struct itself need not
  // exist after wiring returns.
  handlers.save_csv_file = [dialogs](const std::string& content, const std::string& default_name) {
    return save_csv_file(*dialogs, content, default_name);
  };
  handlers.select_directory = [dialogs] { return select_directory(*dialogs); };
  // updates: check_update_available, check_for_updates
  handlers.check_update_available = [make_http = services.make_http_client](const EventEmitter&) {
    // The client belongs to this call and is destroyed when it returns, so two checks running at
    // once hold separate clients.
    const auto http = make_http();
    return updater::check_update_available(updater::build_updater_settings(), *http);
  };
  handlers.check_for_updates = [make_http = services.make_http_client,
                                make_launcher = services.make_installer_launcher](const EventEmitter& emit) {
    const auto http = make_http();
    const auto launcher = make_launcher();
    return updater::check_for_updates(updater::build_updater_settings(), *http, *launcher, emit);
  };
  // offline journal: offline_journal_write, offline_journal_read
  const OfflineJournal* journal = &services.journal;
  handlers.offline_journal_write = [journal](const std::string& key, const std::string& value) {
    return journal->write(key, value);
  };
  handlers.offline_journal_read = [journal](const std::string& key) { return journal->read(key); };
  return handlers;
}

}  // namespace zk

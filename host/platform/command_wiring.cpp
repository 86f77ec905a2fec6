/*
 * Hands the command handlers their printing, file dialog, journal, HTTP and installer services,
 * sharing some as single objects and passing factories for the others.
 */
#include "host/platform/command_wiring.h"

#include "host/command_table.h"
#include "host/platform/cups_printer_access.h"
#include "host/platform/curl_http_client.h"
#include "host/platform/installer_linux.h"
#include "host/platform/on_demand_file_dialogs.h"

namespace zk {

CommandHandlers make_command_handlers() {
  // Function-local statics are built on the first call and outlive it, so references to them stay
  // valid after this returns.
  static CupsPrinterAccess printers;
  static OnDemandFileDialogs dialogs;  // loads the GTK module on the first dialog
  static const OfflineJournal journal = journal_from_environment();
  return wire_command_handlers({
      .printers = printers,
      .raw_job_settings = raw_job_settings_from_environment,
      .dialogs = dialogs,
      .make_http_client = [] { return std::make_unique<CurlHttpClient>(); },
      .make_installer_launcher = [] { return std::make_unique<DetachedInstallerLauncher>(); },
      .journal = journal,
  });
}

}  // namespace zk

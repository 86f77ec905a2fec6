#include "host/platform/command_wiring.h"

#include "host/platform/curl_http_client.h"
#include "host/platform/installer_linux.h"
#include "host/updater/update_service.h"

namespace zk {

CommandHandlers make_command_handlers() {
  CommandHandlers handlers;
  // printing: print_kot_local, print_bill_local, list_local_printers
  // files: save_order_locally, save_csv_file, select_directory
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
  return handlers;
}

}  // namespace zk

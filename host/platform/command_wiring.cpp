#include "host/platform/command_wiring.h"

namespace zk {

CommandHandlers make_command_handlers() {
  CommandHandlers handlers;
  // printing: print_kot_local, print_bill_local, list_local_printers
  // files: save_order_locally, save_csv_file, select_directory
  // updates: check_update_available, check_for_updates
  return handlers;
}

}  // namespace zk

// The command table over one build's platform services: both platforms wire the same commands.
#pragma once

#include <functional>
#include <memory>

#include "host/command_types.h"
#include "host/files/file_dialogs.h"
#include "host/files/offline_journal.h"
#include "host/printing/printer_access.h"
#include "host/printing/raw_job.h"
#include "host/updater/http_client.h"
#include "host/updater/installer_launcher.h"

namespace zk {

// What a platform supplies. The referenced services outlive the handlers (the platforms keep them static).
struct PlatformServices {
  PrinterAccess& printers;
  std::function<RawJobSettings()> raw_job_settings;
  FileDialogs& dialogs;
  // A client and a launcher per update check, so checks on different threads share nothing.
  std::function<std::unique_ptr<updater::HttpClient>()> make_http_client;
  std::function<std::unique_ptr<updater::InstallerLauncher>()> make_installer_launcher;
  const OfflineJournal& journal;
};

CommandHandlers wire_command_handlers(const PlatformServices& services);

}  // namespace zk

// update_probe.exe BASE_URL PUBKEY
// Runs check_for_updates as the Windows terminal does (WinHTTP, the NSIS installer start) with the endpoint base
// and release key from its command line, printing like `zaykora invoke`: events as JSON lines and the error text
// on standard error. A started installer ends the process with 0; exit 1 is an error answer, and 3 means the
// command returned a result instead of ending the program.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "host/platform/windows/nsis_installer_launcher.h"
#include "host/platform/windows/winhttp_client.h"
#include "host/updater/update_service.h"

int wmain(int, wchar_t**) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const auto args = zk::windows_program_arguments();
  if (args.size() != 2) {
    std::cerr << "usage: update_probe BASE_URL PUBKEY\n";
    return 2;
  }
  auto settings = zk::updater::build_updater_settings();
  settings.base_url = args[0];
  settings.public_key = args[1];
  zk::WinHttpClient http;
  zk::NsisInstallerLauncher launcher({}, {});
  auto outcome = zk::updater::check_for_updates(
      settings, http, launcher, [](const std::string& event, const nlohmann::json& payload) {
        std::cerr << nlohmann::json{{"event", event}, {"payload", payload}}.dump() << "\n";
      });
  if (!outcome) {
    std::cerr << outcome.error() << "\n";
    return 1;
  }
  std::cout << outcome->dump() << "\n";
  return 3;
}

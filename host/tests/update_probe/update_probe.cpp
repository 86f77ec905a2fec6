// update_probe BASE_URL PUBKEY [TEMP_DIR [temp-file-only]]
// Runs check_for_updates as the terminal does and prints like `zaykora invoke`: events as JSON lines and the
// error text on standard error. A started installer ends the process with 0; exit 1 is an error answer, and 3
// means the command returned a result instead of ending the program.
#include <iostream>

#include "host/platform/curl_http_client.h"
#include "host/platform/installer_linux.h"
#include "host/updater/update_service.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::cerr << "usage: update_probe BASE_URL PUBKEY [TEMP_DIR [temp-file-only]]\n";
    return 2;
  }
  auto settings = zk::updater::build_updater_settings();
  settings.base_url = argv[1];
  settings.public_key = argv[2];
  zk::CurlHttpClient http;
  const auto source = argc == 5 && std::string(argv[4]) == "temp-file-only"
                          ? zk::DetachedInstallerLauncher::Source::kTempFileOnly
                          : zk::DetachedInstallerLauncher::Source::kMemoryFirst;
  zk::DetachedInstallerLauncher launcher(argc >= 4 ? argv[3] : "", zk::program_arguments(), source);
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

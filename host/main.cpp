// Process entry of the desktop host.
//   zaykora                          opens the terminal window
//   zaykora --version                prints the version
//   zaykora invoke COMMAND [JSON]    runs one native command without a window ("-": JSON from standard input)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "build_config.h"
#include "host/cli_invoke.h"
#include "host/embedded_files.h"
#include "host/platform/command_wiring.h"
#include "host/platform/host_startup.h"

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    std::cout << zk::config::kVersion << "\n";
    return 0;
  }
  if (first == "--help") {
    std::cout << "usage: zaykora                        open the terminal window\n"
                 "       zaykora --version              print the version\n"
                 "       zaykora invoke COMMAND [JSON]  run one native command and print its JSON result\n"
                 "       zaykora invoke COMMAND -       the same, with the JSON read from standard input\n";
    return 0;
  }
  if (first == "invoke") {
    const std::vector<std::string> words(argv + 2, argv + argc);
    return zk::run_cli_invoke(words, zk::make_command_handlers(), std::cout, std::cerr);
  }
  const int status = zk::run_host_application(argc, argv, zk::embedded_interface(), zk::embedded_icons());
  // Background tasks (a download, say) do not keep the process alive once the window is closed.
  std::fflush(nullptr);
  std::_Exit(status);
}

// Process entry on Windows: the command line is taken as UTF-16 and handed to the shared entry point (main.cpp,
// compiled here as zk_main) as UTF-8, so that names and JSON arguments keep every character.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/platform/windows/nsis_installer_launcher.h"

int zk_main(int argc, char** argv);

int wmain(int, wchar_t**) {
  // Output is bytes as on Linux: UTF-8, line feeds not turned into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> args{"zaykora"};
  for (auto& a : zk::windows_program_arguments()) args.push_back(std::move(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return zk_main(static_cast<int>(args.size()), argv.data());
}

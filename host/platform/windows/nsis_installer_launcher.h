// Starts a verified update package: the NSIS setup program of the new version, run silently ("/S") with the
// update's switches; the terminal then ends so that the setup program can replace its files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/updater/installer_launcher.h"

namespace zk {

// The program's own arguments after its name, as UTF-8.
std::vector<std::string> windows_program_arguments();

// One argument quoted by the rules the C runtime uses to split a command line.
std::wstring quote_argument(const std::wstring& argument);

class NsisInstallerLauncher : public updater::InstallerLauncher {
 public:
  // `temp_dir` empty: the user's temporary folder.
  explicit NsisInstallerLauncher(std::filesystem::path temp_dir = {},
                                 std::vector<std::string> own_arguments = windows_program_arguments());

  Result<void> install(std::string_view package, const std::vector<std::string>& installer_args) override;

 private:
  std::filesystem::path temp_dir_;
  std::vector<std::string> own_arguments_;
};

}  // namespace zk

// Starts a verified update package on Linux: written to a new temp file, made executable, started detached
// with the setup switches and the program's own arguments; then the program ends with exit code 0.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/updater/installer_launcher.h"

namespace zk {

// The arguments this process was started with, without the program name.
std::vector<std::string> program_arguments();

class DetachedInstallerLauncher : public updater::InstallerLauncher {
 public:
  // `temp_dir` empty: the system's temporary folder.
  explicit DetachedInstallerLauncher(std::filesystem::path temp_dir = {},
                                     std::vector<std::string> own_arguments = program_arguments());

  // Ends the process when the installer has started; returns only on failure.
  std::optional<std::string> install(std::string_view package, const std::vector<std::string>& installer_args) override;

 private:
  std::filesystem::path temp_dir_;
  std::vector<std::string> own_arguments_;
};

}  // namespace zk

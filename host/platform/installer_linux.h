// Starts a verified update package on Linux: the package is put into a sealed in-memory file (or, where memory
// files may not be run, an unnamed temporary file), started detached from that file with the setup switches and
// the program's own arguments, and the program then ends with exit code 0. No copy of the installer is left on
// disk, whether it starts or not.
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
  enum class Source { kMemoryFirst, kTempFileOnly };

  // `temp_dir` empty: the system's temporary folder, used only when a memory file cannot be run.
  explicit DetachedInstallerLauncher(std::filesystem::path temp_dir = {},
                                     std::vector<std::string> own_arguments = program_arguments(),
                                     Source source = Source::kMemoryFirst);

  // Ends the process when the installer has started; returns only on failure.
  Result<void> install(std::string_view package, const std::vector<std::string>& installer_args) override;

 private:
  std::filesystem::path temp_dir_;
  std::vector<std::string> own_arguments_;
  Source source_;
};

}  // namespace zk

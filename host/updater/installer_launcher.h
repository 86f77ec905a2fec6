// Starts a verified update package as the installer of the new version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zk::updater {

class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;

  // Writes the package out and starts it with `installer_args` followed by the program's own arguments. A
  // launcher whose installer replaces the running program ends the program instead of returning. Succeeds when
  // the installer was started and the program goes on; a failure is the system's description.
  virtual Result<void> install(std::string_view package, const std::vector<std::string>& installer_args) = 0;
};

}  // namespace zk::updater

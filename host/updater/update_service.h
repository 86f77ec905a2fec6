// The two update commands: check for a newer release, and download, verify and install it.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "host/command_types.h"
#include "host/updater/http_client.h"
#include "host/updater/installer_launcher.h"
#include "host/updater/update_manifest.h"
#include "host/updater/update_settings.h"

namespace zk::updater {

struct SetupFailure {
  std::string description;
};
struct CheckFailure {
  std::string description;
};
struct NoUpdate {};

using CheckResult = std::variant<SetupFailure, CheckFailure, NoUpdate, AvailableUpdate>;

// Asks the endpoint whether a release newer than the running version exists for this platform.
CheckResult check_for_release(const UpdaterSettings& settings, HttpClient& http);

// Downloads the package (one progress event per chunk), verifies it against the public key and hands it to the
// launcher. Succeeds when the installer started and the program goes on; a failure is its description.
Result<void> download_and_install(const UpdaterSettings& settings, const AvailableUpdate& update, HttpClient& http,
                                  InstallerLauncher& launcher, const EventEmitter& emit);

// check_update_available: the UpdateInfo {version, notes} or null.
CommandResult check_update_available(const UpdaterSettings& settings, HttpClient& http);

// check_for_updates: false when none is offered; true when the installer started and the program goes on.
CommandResult check_for_updates(const UpdaterSettings& settings, HttpClient& http, InstallerLauncher& launcher,
                                const EventEmitter& emit);

}  // namespace zk::updater

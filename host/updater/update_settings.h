// What the update facility is set up with: endpoint base, release key, running version and platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace zk::updater {

struct UpdaterSettings {
  std::string base_url;         // the cloud service base URL, ending in /api
  std::string public_key;       // base64 of the minisign public-key file text
  std::string current_version;  // the running version
  std::string target;           // operating-system name in the endpoint path
  std::string arch;
  std::vector<std::string> platform_keys;  // manifest entries usable here, in order of preference
  std::string user_agent;                  // sent with the package download
};

// The settings of this build (build-time base URL and key, this platform).
UpdaterSettings build_updater_settings();

// Fails with the reason when the facility cannot be set up with these settings (no endpoint, unsupported
// platform, malformed or insecure endpoint, unreadable running version, missing or undecodable public key).
Result<void> check_setup(const UpdaterSettings& settings);

// Plain HTTP to loopback is allowed for this facility's requests: its endpoint is itself on loopback.
bool loopback_http_allowed(const UpdaterSettings& settings);

// The endpoint URL of one check.
std::string check_url(const UpdaterSettings& settings);

}  // namespace zk::updater

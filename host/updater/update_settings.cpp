/*
 * Gathers the updater's settings from the build configuration and the compile-time platform, and
 * checks that they are usable. build_updater_settings reports no problems itself; check_setup
 * does, returning the first one it finds. check_url derives the address that the transport check
 * and the loopback rule both work on.
 */
#include "host/updater/update_settings.h"

#include <variant>

#include "build_config.h"
#include "common/semver.h"
#include "host/updater/update_signature.h"
#include "host/updater/update_url.h"

namespace zk::updater {
namespace {

// Fixed at compile time, like kArch. An empty value marks an unsupported platform, which
// check_setup reports.
constexpr const char* kTarget =
#if defined(__linux__)
    "linux";
#elif defined(_WIN32)
    "windows";
#elif defined(__APPLE__)
    "darwin";
#else
    "";
#endif

constexpr const char* kArch =
#if defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    "i686";
#elif defined(__arm__)
    "armv7";
#else
        "";
#endif

}  // namespace

UpdaterSettings build_updater_settings() {
  UpdaterSettings s;
  s.base_url = config::kApiBaseUrl;
  s.public_key = config::kUpdatePubkey;
  s.current_version = config::kVersion;
  s.target = kTarget;
  s.arch = kArch;
  // Windows on x86_64 gets "windows-x86_64", then "windows-x86_64-nsis"; select_platform tries
  // them in this order. Without a target or architecture the list stays empty.
  if (!s.target.empty() && !s.arch.empty()) {
    std::string key = s.target + "-" + s.arch;
    s.platform_keys.push_back(key);
    // Windows copies come from the NSIS setup program, whose releases may carry their own entry.
    if (s.target == "windows") s.platform_keys.push_back(key + "-nsis");
  }
  s.user_agent = std::string(config::kPackageName) + "-updater/" + config::kVersion;
  return s;
}

Result<void> check_setup(const UpdaterSettings& settings) {
  if (settings.base_url.empty()) return failure("no update endpoint is configured");
  if (settings.target.empty() || settings.platform_keys.empty()) {
    return failure("the updater does not support this platform");
  }
  auto version = parse_semver(settings.current_version);
  if (!version) return failure("the running version is unusable: " + version.error());
  ZK_TRY(check_transport(check_url(settings), "the update endpoint", loopback_http_allowed(settings)));
  // Decoded now, so that a bad key is reported before anything is downloaded.
  if (settings.public_key.empty()) return failure("no release public key is configured");
  // The decoded key is dropped; only whether decoding succeeds matters here.
  ZK_TRY(decode_public_key(settings.public_key));
  return {};
}

// Judged by the check address, not the package's, so a manifest's url cannot switch plain HTTP on.
bool loopback_http_allowed(const UpdaterSettings& settings) { return is_loopback_url(check_url(settings)); }

std::string check_url(const UpdaterSettings& settings) {
  return fill_endpoint(settings.base_url + std::string(kCheckPathTemplate), settings.target, settings.arch,
                       settings.current_version);
}

}  // namespace zk::updater

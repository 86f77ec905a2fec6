/*
 * Carries out the update commands with the HTTP client, manifest reader, signature check and
 * launcher. check_for_release sorts the endpoint's answer into one of four outcomes, which both
 * commands translate into their own answers; check_for_updates alone goes on to
 * download_and_install. There the whole package is gathered in memory, then verified, then
 * launched. The HTTP callbacks record what they see in locals of the calling function, which are
 * evaluated once the transfer has returned.
 */
#include "host/updater/update_service.h"

#include "host/updater/update_messages.h"
#include "host/updater/update_progress.h"
#include "host/updater/update_signature.h"

namespace zk::updater {
namespace {

bool is_success(int status) { return status >= 200 && status < 300; }

// Switches for the setup program: passive, restart when done, update mode, then the program's own arguments.
const std::vector<std::string> kInstallerSwitches = {"/P", "/R", "/UPDATE", "/ARGS"};

}  // namespace

CheckResult check_for_release(const UpdaterSettings& settings, HttpClient& http) {
  // Has to come first: the .value() on the running version below relies on it.
  if (auto setup = check_setup(settings); !setup) return SetupFailure{setup.error()};

  HttpRequest request{check_url(settings), {{"Accept", "application/json"}}, loopback_http_allowed(settings)};
  int status = 0;
  bool too_large = false;
  std::string body;
  auto transfer = http.get(
      request,
      [&](const HttpResponseHead& head) {
        status = head.status;
        // An announced length refuses an oversized body before any of it is read; without one, the
        // chunk callback enforces the limit.
        if (head.content_length && *head.content_length > kMaxManifestBytes) too_large = true;
        return is_success(status) && status != 204 && !too_large;
      },
      [&](std::string_view chunk) {
        // Compared by subtraction, which cannot wrap because `body` never exceeds the limit: with
        // 1,000,000 bytes held, a chunk of up to 48,576 still fits.
        if (chunk.size() > kMaxManifestBytes - body.size()) {
          too_large = true;
          return false;
        }
        body.append(chunk);
        return true;
      });
  // A transfer ended by a callback still succeeds, so status and size are judged here. Status goes
  // first: an oversized error page is reported as a failed check, not as a manifest that is too
  // large.
  if (!transfer) return CheckFailure{transfer.error()};
  if (status == 204) return NoUpdate{};
  if (!is_success(status)) return CheckFailure{std::string(kNoReleaseJson)};
  if (too_large) return CheckFailure{manifest_too_large_description()};

  auto manifest = parse_manifest(body);
  if (!manifest) return CheckFailure{manifest.error()};
  // check_setup has already checked that the running version parses.
  const SemVer running = parse_semver(settings.current_version).value();
  // Equal precedence is no update either: 1.2.0+5 is not offered to a running 1.2.0. Platforms are
  // looked at afterwards, so a release that is not newer may lack this platform without causing an
  // error.
  if (compare_precedence(manifest->parsed_version, running) <= 0) return NoUpdate{};

  auto selected = select_platform(*manifest, settings.platform_keys);
  if (!selected) return CheckFailure{selected.error()};
  return std::move(selected).value();
}

Result<void> download_and_install(const UpdaterSettings& settings, const AvailableUpdate& update, HttpClient& http,
                                  InstallerLauncher& launcher, const EventEmitter& emit) {
  HttpRequest request{update.url,
                      {{"Accept", "application/octet-stream"}, {"User-Agent", settings.user_agent}},
                      loopback_http_allowed(settings)};
  // Set when the head is refused; get() itself reports success in that case.
  std::optional<int> failed_status;
  std::optional<std::uint64_t> total;
  std::uint64_t downloaded = 0;
  std::string package;
  auto transfer = http.get(
      request,
      [&](const HttpResponseHead& head) {
        if (!is_success(head.status)) {
          failed_status = head.status;
          return false;
        }
        total = head.content_length;
        return true;
      },
      [&](std::string_view chunk) {
        package.append(chunk);
        downloaded += chunk.size();
        if (emit) emit(kProgressEvent, progress_payload(downloaded, total));
        return true;
      });
  ZK_TRY(transfer);
  if (failed_status) return failure(download_status_description(*failed_status));

  // Must stay between download and launch: a failure returns here, before the launcher gets the
  // package.
  ZK_TRY(verify_package(package, update.signature, settings.public_key));
  return launcher.install(package, kInstallerSwitches);
}

CommandResult check_update_available(const UpdaterSettings& settings, HttpClient& http) {
  auto result = check_for_release(settings, http);
  if (auto* f = std::get_if<SetupFailure>(&result)) return failure(init_error_text(f->description));
  if (auto* f = std::get_if<CheckFailure>(&result)) return failure(availability_check_failed_text(f->description));
  if (std::holds_alternative<NoUpdate>(result)) return nullptr;
  const auto& update = std::get<AvailableUpdate>(result);
  nlohmann::json info;
  info["version"] = update.version;
  info["notes"] = update.notes ? nlohmann::json(*update.notes) : nlohmann::json(nullptr);
  return info;
}

CommandResult check_for_updates(const UpdaterSettings& settings, HttpClient& http, InstallerLauncher& launcher,
                                const EventEmitter& emit) {
  auto result = check_for_release(settings, http);
  if (auto* f = std::get_if<SetupFailure>(&result)) return failure(init_error_text(f->description));
  if (auto* f = std::get_if<CheckFailure>(&result)) return failure(install_check_failed_text(f->description));
  if (std::holds_alternative<NoUpdate>(result)) return false;
  auto installed = download_and_install(settings, std::get<AvailableUpdate>(result), http, launcher, emit);
  // Failures of the download, the verification and the launcher all arrive here as plain
  // descriptions, from which the sentence is chosen.
  if (!installed) return failure(install_failure_text(installed.error()));
  return true;
}

}  // namespace zk::updater

// The release manifest answered by the update endpoint, and the choice of this platform's package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/semver.h"

namespace zk::updater {

struct ReleaseManifest {
  std::string version;  // as the manifest gives it
  SemVer parsed_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  nlohmann::json platforms;  // object, or null when the manifest carries url/signature at its top level
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// The offered release, ready to download.
struct AvailableUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// The largest manifest body read; a longer one is refused without being parsed.
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
std::string manifest_too_large_description();

// A manifest, or the reader's description of why the body is not one. Bodies over kMaxManifestBytes
// and JSON that nests deeper than kMaxJsonNesting are refused before they are parsed.
Result<ReleaseManifest> parse_manifest(std::string_view body);

// The package for the first platform key the manifest holds (from `platforms`, or from the top level when the
// manifest has no `platforms`), or the description of what is missing.
Result<AvailableUpdate> select_platform(const ReleaseManifest& manifest, const std::vector<std::string>& platform_keys);

}  // namespace zk::updater

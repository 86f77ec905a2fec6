/*
 * Turns the body of an update answer into a ReleaseManifest and picks one platform's package from
 * it. parse_manifest reads the top-level members but keeps `platforms` as raw JSON.
 * select_platform later looks into the first entry that matches, so a malformed entry for another
 * platform does no harm. Both stop at the first problem and return its description.
 */
#include "host/updater/update_manifest.h"

#include "common/text/ascii_text.h"
#include "host/json_limits.h"

namespace zk::updater {
namespace {

using nlohmann::json;

// A version of 5 gives "invalid type: number, expected a string for `version`".
Failure type_error(const json& found, std::string_view expected, std::string_view field) {
  return failure("invalid type: " + std::string(found.type_name()) + ", expected " + std::string(expected) + " for `" +
                 std::string(field) + "`");
}

// Reads an optional text member: absent and null are none, anything but a string is an error.
Result<std::optional<std::string>> optional_text(const json& object, std::string_view field,
                                                 std::string_view where = {}) {
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  // `where` only completes the name in the message, such as "platforms.linux-x86_64." before
  // "url"; the lookup uses `field` alone.
  if (!it->is_string()) return type_error(*it, "a string", std::string(where) + std::string(field));
  return std::optional<std::string>{it->get<std::string>()};
}

// A release without a signature is no release: an empty or blank one is refused before anything is downloaded.
Result<std::string> signature_text(const std::string& text, std::string_view field) {
  // Trimming serves the test only; the signature is returned with its white space.
  if (trim(text).empty()) return failure("empty field `" + std::string(field) + "`");
  return text;
}

}  // namespace

std::string manifest_too_large_description() {
  return "the release manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes";
}

Result<ReleaseManifest> parse_manifest(std::string_view body) {
  if (body.size() > kMaxManifestBytes) return failure(manifest_too_large_description());
  if (auto nesting = check_json_nesting(body); !nesting) return failure("invalid release manifest: " + nesting.error());
  json doc;
  try {
    // The parser throws on malformed text, an empty body included; catching it here keeps the
    // failure in the Result.
    doc = json::parse(body);
  } catch (const json::exception& e) {
    return failure(e.what());
  }
  if (!doc.is_object()) {
    return failure("invalid type: " + std::string(doc.type_name()) + ", expected a release manifest object");
  }

  ReleaseManifest m;
  auto version = doc.find("version");
  if (version == doc.end()) return failure("missing field `version`");
  if (!version->is_string()) return type_error(*version, "a string", "version");
  m.version = version->get<std::string>();
  ZK_TRY_ASSIGN(m.parsed_version, parse_semver(m.version));

  // The pairs point into `m`, so one loop fills four members. A wrongly typed top-level `url`
  // fails the manifest even when `platforms` is present.
  for (auto [field, target] : {std::pair{"notes", &m.notes}, std::pair{"pub_date", &m.pub_date},
                               std::pair{"url", &m.url}, std::pair{"signature", &m.signature}}) {
    ZK_TRY_ASSIGN(*target, optional_text(doc, field));
  }

  auto platforms = doc.find("platforms");
  // A null `platforms` counts as absent and leaves m.platforms null, which select_platform takes
  // as the top-level form. An empty object is not null: the top-level url is then ignored and no
  // platform is found.
  if (platforms != doc.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return type_error(*platforms, "an object", "platforms");
    m.platforms = *platforms;
  }
  return m;
}

Result<AvailableUpdate> select_platform(const ReleaseManifest& manifest,
                                        const std::vector<std::string>& platform_keys) {
  AvailableUpdate update{manifest.version, manifest.notes, manifest.pub_date, {}, {}};
  const std::string not_found = "the platform `" + (platform_keys.empty() ? std::string() : platform_keys.front()) +
                                "` was not found in the response `platforms` object";

  if (manifest.platforms.is_null()) {
    if (!manifest.url && !manifest.signature) return failure(not_found);
    if (!manifest.url) return failure("missing field `url`");
    if (!manifest.signature) return failure("missing field `signature`");
    update.url = *manifest.url;
    ZK_TRY_ASSIGN(update.signature, signature_text(*manifest.signature, "signature"));
    return update;
  }
  for (const auto& key : platform_keys) {
    auto entry = manifest.platforms.find(key);
    // Keys are tried in the caller's order and the first one present decides. If its entry is
    // broken, that is the error; later keys are not tried.
    if (entry == manifest.platforms.end()) continue;
    if (!entry->is_object()) return type_error(*entry, "an object", "platforms." + key);
    const std::string where = "platforms." + key + ".";
    for (auto [field, target] : {std::pair{"url", &update.url}, std::pair{"signature", &update.signature}}) {
      ZK_TRY_ASSIGN(const auto text, optional_text(*entry, field, where));
      // A null member counts as missing too, since optional_text gives none for both.
      if (!text) return failure("missing field `" + where + field + "`");
      *target = *text;
    }
    ZK_TRY_ASSIGN(update.signature, signature_text(update.signature, where + "signature"));
    return update;
  }
  return failure(not_found);
}

}  // namespace zk::updater

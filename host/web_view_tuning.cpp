/*
 * Converts between web view settings and their one-line text form. Parsing starts from the shipped
 * tuning and applies the comma-separated items from left to right, so keys not named keep their
 * shipped value and a repeated key takes its last one. The two name tables serve both directions,
 * parsing through named and describing through name_of.
 */
#include "host/web_view_tuning.h"

#include <charconv>

namespace zk {
namespace {

using CacheModel = WebViewTuning::CacheModel;
using Acceleration = WebViewTuning::Acceleration;

constexpr std::pair<CacheModel, std::string_view> kCacheModels[] = {
    {CacheModel::kWebBrowser, "web-browser"},
    {CacheModel::kDocumentBrowser, "document-browser"},
    {CacheModel::kDocumentViewer, "document-viewer"},
};
constexpr std::pair<Acceleration, std::string_view> kAccelerations[] = {
    {Acceleration::kPlatformDefault, "default"},
    {Acceleration::kAlways, "always"},
    {Acceleration::kNever, "never"},
};

// Matches the whole name, case included; the array's length is deduced, so a table can grow
// without a change here.
template <typename T, std::size_t N>
std::optional<T> named(const std::pair<T, std::string_view> (&names)[N], std::string_view text) {
  for (const auto& [value, name] : names)
    if (name == text) return value;
  return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view name_of(const std::pair<T, std::string_view> (&names)[N], T value) {
  for (const auto& [v, name] : names)
    if (v == value) return name;
  return "?";
}

}  // namespace

WebViewTuning shipped_web_view_tuning() {
  WebViewTuning tuning;
  tuning.cache_model = CacheModel::kDocumentViewer;
  tuning.acceleration = Acceleration::kNever;
  tuning.memory_limit_mb = std::nullopt;
  tuning.back_forward_cache = false;
  tuning.media_and_webgl = false;
  return tuning;
}

Result<WebViewTuning> parse_web_view_tuning(std::string_view text) {
  // Recognised only as the whole text; inside a list it is refused as an unknown key. The struct's
  // member initialisers are the engine's defaults.
  if (text == "webkit-defaults") return WebViewTuning{};
  WebViewTuning tuning = shipped_web_view_tuning();
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // Advanced before the item is examined, so the continue below moves on to the next item; item
    // still views the original characters. A trailing comma leaves empty text and ends the loop.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    // An item without "=" gets an empty value, which every known key refuses.
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    const std::string bad = "web settings: bad value `" + std::string(value) + "` for `" + std::string(key) + "`";
    if (key == "cache") {
      auto model = named(kCacheModels, value);
      if (!model) return failure(bad);
      tuning.cache_model = *model;
    } else if (key == "acceleration") {
      auto policy = named(kAccelerations, value);
      if (!policy) return failure(bad);
      tuning.acceleration = *policy;
    } else if (key == "memory-limit") {
      if (value == "none") {
        tuning.memory_limit_mb.reset();
        continue;
      }
      unsigned mb = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mb);
      // Comparing end refuses "64mb", where from_chars stops after 64; an empty, negative or too
      // large number sets ec.
      if (ec != std::errc() || end != value.data() + value.size() || mb == 0) return failure(bad);
      tuning.memory_limit_mb = mb;
    } else if (key == "back-forward-cache" || key == "media") {
      if (value != "on" && value != "off") return failure(bad);
      (key == "media" ? tuning.media_and_webgl : tuning.back_forward_cache) = value == "on";
    } else {
      return failure("web settings: unknown key `" + std::string(key) + "`");
    }
  }
  return tuning;
}

// Writes every key, so parsing the text of a parsed tuning gives an equal tuning, whatever the
// shipped values are.
std::string describe_web_view_tuning(const WebViewTuning& tuning) {
  std::string text = "cache=" + std::string(name_of(kCacheModels, tuning.cache_model));
  text += ",acceleration=" + std::string(name_of(kAccelerations, tuning.acceleration));
  text += ",memory-limit=" + (tuning.memory_limit_mb ? std::to_string(*tuning.memory_limit_mb) : std::string("none"));
  text += std::string(",back-forward-cache=") + (tuning.back_forward_cache ? "on" : "off");
  text += std::string(",media=") + (tuning.media_and_webgl ? "on" : "off");
  return text;
}

}  // namespace zk

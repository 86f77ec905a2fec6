// How the web view is set up for memory and drawing: the cache model, the web process's memory-pressure limit
// and the hardware-acceleration policy. The shipped values were chosen by measurement (bench/host); test
// builds can try others through ZAYKORA_TEST_WEB_SETTINGS.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zk {

inline constexpr const char* kTestWebSettingsVariable = "ZAYKORA_TEST_WEB_SETTINGS";

struct WebViewTuning {
  // The web engine's own defaults: a browser's caches, no memory limit, acceleration as the platform decides.
  enum class CacheModel { kWebBrowser, kDocumentBrowser, kDocumentViewer };
  enum class Acceleration { kPlatformDefault, kAlways, kNever };

  CacheModel cache_model = CacheModel::kWebBrowser;
  Acceleration acceleration = Acceleration::kPlatformDefault;
  // The web process releases caches as it nears this limit (and is ended far above it); none: no limit.
  std::optional<unsigned> memory_limit_mb;
  bool back_forward_cache = true;  // pages kept alive for back and forward navigation
  // Media playback and capture, Web Audio and WebGL, none of which the interface uses.
  bool media_and_webgl = true;

  bool operator==(const WebViewTuning&) const = default;
};

// What the terminal ships: a single-page application needs no browser caches or page cache.
WebViewTuning shipped_web_view_tuning();

// "key=value,..." over the shipped tuning, with keys cache (web-browser, document-browser, document-viewer),
// acceleration (default, always, never), memory-limit (megabytes or none), back-forward-cache (on, off) and
// media (on, off: media, Web Audio and WebGL);
// "webkit-defaults" alone stands for the engine's defaults. The tuning, or why the text is not one.
Result<WebViewTuning> parse_web_view_tuning(std::string_view text);

// The tuning as that text.
std::string describe_web_view_tuning(const WebViewTuning& tuning);

}  // namespace zk

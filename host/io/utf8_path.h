// Paths to and from UTF-8 text. The interface and the JSON arguments carry paths as UTF-8, and a
// std::filesystem::path made from a plain std::string reads it in the system's narrow encoding, which on
// Windows is not UTF-8: these go through char8_t so the name is the same on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zk {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace zk

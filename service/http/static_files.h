// Serving files from a folder: safe path resolution (no escape from the folder) and content types.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zk::service {

// The file under root named by a decoded URL path, or nullopt when the path is unsafe (".." or hidden
// segments, back-slashes, NUL) or names nothing regular inside root (symbolic links leading out included).
// A folder resolves to its index.html.
std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root, const std::string& url_path);

std::string content_type_for(const std::filesystem::path& file);

// True when a path's last segment carries no extension (an interface route, served the index page).
bool looks_like_route(const std::string& url_path);

}  // namespace zk::service

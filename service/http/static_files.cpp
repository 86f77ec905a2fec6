/*
 * Maps URL paths to files under a root folder and names their content types. resolve_static first
 * refuses suspicious segments by their text, then compares real paths on disk, because a symbolic
 * link shows its target only there. It answers nullopt for every refusal, without saying why.
 */
#include "service/http/static_files.h"

#include <map>

#include "service/http/router.h"

namespace zk::service {

namespace fs = std::filesystem;

std::optional<fs::path> resolve_static(const fs::path& root, const std::string& url_path) {
  if (url_path.find('\0') != std::string::npos || url_path.find('\\') != std::string::npos) return std::nullopt;
  fs::path p = root;
  for (const auto& seg : split_path(url_path)) {
    if (seg == "." || seg == ".." || seg[0] == '.') return std::nullopt;
    // Segments hold no slash, so each one extends p; an absolute path given to /= would replace
    // root.
    p /= seg;
  }
  std::error_code ec;
  if (fs::is_directory(p, ec)) p /= "index.html";
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  auto real_root = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  auto real = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  // Both paths are canonical, so links are already followed. With root /srv/ui, a file in
  // /srv/ui-old gives "../ui-old/..." and is refused, though a plain prefix test would accept it.
  auto rel = real.lexically_relative(real_root);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return real;
}

std::string content_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".sig", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".zip", "application/zip"},
      {".exe", "application/vnd.microsoft.portable-executable"},
      {".msi", "application/x-msi"},
  };
  // Only the last extension counts: "app.js.map" is looked up as ".map".
  auto ext = file.extension().string();
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto it = kTypes.find(ext);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

bool looks_like_route(const std::string& url_path) {
  auto segs = split_path(url_path);
  // Dots in earlier segments do not matter: "/v1.2/list" is a route, "/app.js" is not.
  return segs.empty() || segs.back().find('.') == std::string::npos;
}

}  // namespace zk::service

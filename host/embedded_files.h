// The interface's files compiled into the executable, and how a request path is answered from them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// One file: its absolute request path ("/index.html") and its bytes compressed with Brotli.
struct EmbeddedFile {
  std::string_view path;
  std::string_view compressed;
};

// Read-only table of files sorted by path.
struct EmbeddedTable {
  const EmbeddedFile* files = nullptr;
  std::size_t count = 0;

  const EmbeddedFile* find(std::string_view path) const;
};

// A file ready to be answered.
struct ServedFile {
  std::string path;  // the key that answered the request
  std::string body;  // decompressed bytes
  std::string media_type;
};

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The key that answers a request path: drop one trailing "/", percent-decode, empty means
// "/index.html"; then the path, the path + ".html", the path + "/index.html", and finally the
// entry document itself. Nullopt only when the table has no entry document.
std::optional<std::string> resolve_request_path(const EmbeddedTable& table, std::string_view request_path);

// Media type from the content's signature when it has a known one, else from the extension,
// else from the content (markup, text or plain bytes).
std::string media_type_for(std::string_view path, std::string_view content);

// Brotli decompression; nullopt when the data is not a complete Brotli stream.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// Resolves, decompresses and types the file for a request path.
std::optional<ServedFile> serve_embedded_file(const EmbeddedTable& table, std::string_view request_path);

// The interface build, defined by the generated table linked into the zaykora executable.
const EmbeddedTable& embedded_interface();
// The application icons (32, 128 and 256 pixel PNGs), generated the same way.
const EmbeddedTable& embedded_icons();

}  // namespace zk

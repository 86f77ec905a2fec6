/*
 * Serves the files compiled into the program: a request path is resolved to a key of the embedded
 * table, the Brotli data under that key is decompressed, and a media type is chosen from the
 * resulting bytes and the key. serve_embedded_file runs these steps in that order, and a missing
 * key or a failed decompression ends it with an empty optional. The functions keep no state
 * between calls.
 */
#include "host/embedded_files.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <brotli/decode.h>

#include "common/text/ascii_text.h"

namespace zk {

// Binary search, so the table must be sorted by path in byte order; an unsorted table would miss
// entries that are there. The result points into the table, and is null when the path is absent or
// the table is empty.
const EmbeddedFile* EmbeddedTable::find(std::string_view path) const {
  const EmbeddedFile* end = files + count;
  const EmbeddedFile* it =
      std::lower_bound(files, end, path, [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  return it != end && it->path == path ? it : nullptr;
}

namespace {

// Returns -1 for a character that is not a hex digit, which percent_decode uses to leave a
// malformed escape as it is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_bytes(std::string_view content, std::string_view magic) {
  return content.substr(0, magic.size()) == magic;
}

// Looks for the dot only after the last slash, so a dotted directory gives no extension. A name
// that starts with its only dot, such as "/.config", has none either.
std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii_lower(name.substr(dot + 1));
}

// Binary formats recognised by their leading bytes.
std::optional<std::string> media_type_from_signature(std::string_view content) {
  // Signatures containing a zero byte need the explicit length, since a string_view built from the
  // bare literal would stop at that byte.
  static const std::array<std::pair<std::string_view, const char*>, 9> signatures = {{
      {std::string_view("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {std::string_view("\xff\xd8\xff", 3), "image/jpeg"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"wOF2", "font/woff2"},
      {"wOFF", "font/woff"},
      {std::string_view("\0asm", 4), "application/wasm"},
      {"%PDF-", "application/pdf"},
      {std::string_view("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
  }};
  for (const auto& [magic, type] : signatures) {
    if (starts_with_bytes(content, magic)) return type;
  }
  // RIFF is a container used by other formats too, so the format name at offset 8 must also match.
  if (content.size() >= 12 && content.substr(0, 4) == "RIFF" && content.substr(8, 4) == "WEBP") return "image/webp";
  return std::nullopt;
}

std::optional<std::string> media_type_from_extension(const std::string& ext) {
  static const std::array<std::pair<std::string_view, const char*>, 24> types = {{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/vnd.microsoft.icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"txt", "text/plain"},
      {"csv", "text/csv"},
      {"xml", "application/xml"},
      {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},
  }};
  for (const auto& [known, type] : types) {
    if (ext == known) return type;
  }
  return std::nullopt;
}

bool looks_like_html(std::string_view content) {
  auto start = content.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  // Fifteen characters are enough to hold "<!doctype html", and lowering them makes the match
  // ignore case.
  const std::string head = ascii_lower(content.substr(start, 15));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

// Checks lead and continuation bytes only. A zero byte marks the content as binary, while empty
// content counts as text.
bool is_valid_utf8_text(std::string_view content) {
  std::size_t i = 0;
  while (i < content.size()) {
    auto lead = static_cast<unsigned char>(content[i]);
    std::size_t extra = 0;
    if (lead == 0) return false;
    if (lead >= 0x80) {
      if ((lead & 0xe0) == 0xc0)
        extra = 1;
      else if ((lead & 0xf0) == 0xe0)
        extra = 2;
      else if ((lead & 0xf8) == 0xf0)
        extra = 3;
      else
        return false;
    }
    // A sequence cut off by the end of the content is rejected here, before the loop below reads
    // its continuation bytes.
    if (i + extra >= content.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(content[i + k]) & 0xc0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". An incomplete or non-hex escape
// is copied through unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> resolve_request_path(const EmbeddedTable& table, std::string_view request_path) {
  // One trailing slash is dropped before decoding, so "/" becomes empty and then "/index.html".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "/index.html";
  // The first match wins: "/about" tries "/about", "/about.html" and "/about/index.html", then
  // falls back to the root page. An unknown path therefore gets "/index.html" whenever the table
  // has it.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (table.find(candidate)) return candidate;
  }
  return std::nullopt;
}

// The leading bytes outrank the extension, so JPEG data stored as "logo.png" is reported as
// image/jpeg. Content is inspected as text only when neither of them decides.
std::string media_type_for(std::string_view path, std::string_view content) {
  if (auto type = media_type_from_signature(content)) return *type;
  if (auto type = media_type_from_extension(lower_extension(path))) return *type;
  if (looks_like_html(content)) return "text/html";
  if (is_valid_utf8_text(content)) return "text/plain";
  return "application/octet-stream";
}

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::array<uint8_t, 64 * 1024> buffer{};
  size_t available_in = compressed.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each pass refills the same buffer, while the decoder advances next_in and available_in across
  // passes. Truncated input ends the loop with a request for more input, which is then treated as
  // a failure.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Bytes left over after a complete stream also count as failure.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::optional<ServedFile> serve_embedded_file(const EmbeddedTable& table, std::string_view request_path) {
  auto key = resolve_request_path(table, request_path);
  if (!key) return std::nullopt;
  // The lookup cannot return null here, because the key was returned only after the same table had
  // found it.
  auto body = brotli_decompress(table.find(*key)->compressed);
  if (!body) return std::nullopt;
  // Uses the resolved key, not the request, so "/about" served from "/about.html" is typed by its
  // html extension. This must come before the key and body are moved out below.
  std::string type = media_type_for(*key, *body);
  return ServedFile{std::move(*key), std::move(*body), std::move(type)};
}

}  // namespace zk

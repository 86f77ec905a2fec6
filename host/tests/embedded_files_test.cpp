// Serving the embedded interface: request path resolution, decompression, media types, and the
// zk_embed generator that builds the table.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/embedded_files.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Tests how a request path becomes a table key, how stored Brotli bytes come back as the original
// content with a media type, and what zk_embed writes from a folder. The serving tests share one
// read-only table, built on first use by compressing short bodies, so they need no interface
// build. Path, escape and type rules are checked on their own and then together through
// serve_embedded_file. The generator test instead runs the real program on a temporary folder and
// searches the source text it writes. The explicit length here keeps the NUL bytes at which a
// plain literal would end.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// size goes in as the room available in out and comes back as the number of bytes written, so the
// final resize cuts off the unused tail. Left in place, that tail would be trailing data, which
// brotli_decompress is expected to refuse. The check is an EXPECT because ASSERT macros return
// without a value and do not compile in a function returning a string.
std::string brotli(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A small table shaped like the interface build: sorted by path, Brotli-compressed values.
class FixtureTable {
 public:
  // Pairs sort by path first, so callers may list files in whatever order reads best. storage_ is
  // filled completely before entries_ is built from it, and entries_ before table_ takes its
  // address: a later push_back could move the elements and leave table_ pointing at freed memory.
  explicit FixtureTable(Files files) {
    std::sort(files.begin(), files.end());
    for (auto& [path, body] : files) storage_.push_back({path, brotli(body)});
    for (auto& [path, compressed] : storage_) entries_.push_back({path, compressed});
    table_ = {entries_.data(), entries_.size()};
  }
  // table_ points into this object's own entries_, so a copy would still refer to the original's
  // memory. Declaring this also suppresses the implicit move.
  FixtureTable(const FixtureTable&) = delete;
  const EmbeddedTable& table() const { return table_; }

 private:
  std::vector<std::pair<std::string, std::string>> storage_;
  std::vector<EmbeddedFile> entries_;
  EmbeddedTable table_;
};

// The function-local static is compressed once, on the first call, and then shared; tests get it
// as const and so cannot disturb each other.
const FixtureTable& interface_fixture() {
  static const FixtureTable fixture(Files{
      {"/index.html", "<!doctype html><title>entry</title>"},
      {"/404.html", "<!doctype html><title>not found</title>"},
      {"/docs/index.html", "<html>docs</html>"},
      {"/docs/setup.html", "<html>setup</html>"},
      {"/assets/app-1a2b.js", "console.log('₹')"},
      {"/assets/app.mjs", "export {}"},
      {"/assets/style.css", "body{}"},
      {"/report data.txt", "a b"},
      {"/₹.json", "{}"},
      {"/logo.png", kPng},
      {"/favicon.ico", std::string("\0\0\1\0\1\0", 6)},
  });
  return fixture;
}

TEST(EmbeddedFiles, ResolvesRequestPathsLikeTheServingRules) {
  // Each pair is a request and the key it must reach. For "/docs/setup/" the slash is dropped,
  // "/docs/setup" is no key, and adding ".html" finds "/docs/setup.html". "/logo.png//" keeps one
  // slash, matches nothing in any form, and ends at the entry document.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/settings", "/index.html"},  // a client-side route: the entry document
      {"/pos/tables/12", "/index.html"},
      {"/404", "/404.html"},  // path + ".html"
      {"/404.html", "/404.html"},
      {"", "/index.html"},  // the bare origin
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/docs", "/docs/index.html"},   // path + "/index.html"
      {"/docs/", "/docs/index.html"},  // one trailing "/" dropped first
      {"/docs/setup", "/docs/setup.html"},
      {"/docs/setup/", "/docs/setup.html"},
      {"/logo.png/", "/logo.png"},
      {"/logo.png//", "/index.html"},  // only one "/" is dropped
      {"/report%20data.txt", "/report data.txt"},
      {"/%E2%82%B9.json", "/₹.json"},
      {"/%e2%82%b9.json", "/₹.json"},
      {"/assets%2Fapp-1a2b.js", "/assets/app-1a2b.js"},
      {"/%34%30%34", "/404.html"},   // decoded before the ".html" retry
      {"/LOGO.PNG", "/index.html"},  // keys are case-sensitive
      {"/assets/missing.js", "/index.html"},
      {"/../index.html", "/index.html"},  // nothing is read from disk; unknown keys fall back
  };
  for (const auto& [request, key] : cases) {
    SCOPED_TRACE("request \"" + request + "\"");
    auto resolved = resolve_request_path(interface_fixture().table(), request);
    // This must stop the test, since the next line dereferences the result.
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, key);
  }
}

TEST(EmbeddedFiles, PercentDecodingKeepsMalformedEscapes) {
  // An escape needs two hex digits after the "%", otherwise the sign stays as it is. In "%%41" the
  // first "%" is followed by "%4" and is kept, then "%41" becomes "A", giving "%A". "%00x" decodes
  // to a real NUL, so its expected value needs the explicit length 2.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%41%62", "Ab"}, {"a%2fb", "a/b"}, {"%zz", "%zz"}, {"%4", "%4"},
      {"100%", "100%"}, {"%%41", "%A"},   {"+", "+"},     {"%00x", std::string("\0x", 2)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(EmbeddedFiles, ServesDecompressedBytesWithTheirMediaType) {
  struct ServeCase {
    std::string request, key, body, type;
  };
  const std::vector<ServeCase> cases = {
      {"/", "/index.html", "<!doctype html><title>entry</title>", "text/html"},
      {"/settings", "/index.html", "<!doctype html><title>entry</title>", "text/html"},
      {"/404", "/404.html", "<!doctype html><title>not found</title>", "text/html"},
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js", "console.log('₹')", "text/javascript"},
      {"/assets/app.mjs", "/assets/app.mjs", "export {}", "text/javascript"},
      {"/assets/style.css", "/assets/style.css", "body{}", "text/css"},
      {"/logo.png", "/logo.png", kPng, "image/png"},
      {"/favicon.ico", "/favicon.ico", std::string("\0\0\1\0\1\0", 6), "image/vnd.microsoft.icon"},
      {"/%E2%82%B9.json", "/₹.json", "{}", "application/json"},
      {"/report%20data.txt", "/report data.txt", "a b", "text/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto served = serve_embedded_file(interface_fixture().table(), c.request);
    ASSERT_TRUE(served);
    // path must be the table key rather than the request: "/settings" reports "/index.html", and
    // "/%E2%82%B9.json" reports the decoded name.
    EXPECT_EQ(served->path, c.key);
    EXPECT_EQ(served->body, c.body);
    EXPECT_EQ(served->media_type, c.type);
  }
}

TEST(EmbeddedFiles, MediaTypeFromContentAndExtension) {
  const std::string html = "<!doctype html><p>x";
  // Each entry is path, content and expected type. The .ico content starts with a NUL, so without
  // its length it would be an empty string and carry no signature.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/a.html", html, "text/html"},
      {"/a.htm", html, "text/html"},
      {"/a.js", "1", "text/javascript"},
      {"/a.mjs", "1", "text/javascript"},
      {"/a.css", "a{}", "text/css"},
      {"/a.json", "{}", "application/json"},
      {"/a.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      {"/a.png", kPng, "image/png"},
      {"/a.jpg", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"/a.JPEG", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"/a.ico", std::string("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
      {"/a.woff2", "wOF2\0\1", "font/woff2"},
      {"/a.woff", "wOFF\0\1", "font/woff"},
      {"/a.txt", "plain", "text/plain"},
      {"/robots.txt", "User-agent: *", "text/plain"},
      {"/a.webmanifest", "{}", "application/manifest+json"},
      // The content's signature wins over a misleading or missing extension.
      {"/logo", kPng, "image/png"},
      {"/logo.txt", kPng, "image/png"},
      {"/font.bin", "wOF2\0\0", "font/woff2"},
      // No extension and no signature: markup, text, or plain bytes.
      {"/page", "  <!DOCTYPE HTML><html></html>", "text/html"},
      {"/LICENSE", "MIT License ₹", "text/plain"},
      {"/blob", std::string("\x01\x02\xfe\xff", 4), "application/octet-stream"},
      {"/.hidden", "x", "text/plain"},
  };
  for (const auto& [path, content, type] : cases) EXPECT_EQ(media_type_for(path, content), type) << path;
}

// The fallback for unknown paths is itself a lookup of "/index.html". With no such key, "/" and
// "/b.js" must give an empty result instead of some other file.
TEST(EmbeddedFiles, ATableWithoutTheEntryDocumentAnswersOnlyItsOwnFiles) {
  FixtureTable table(Files{{"/a.js", "1"}});
  EXPECT_TRUE(serve_embedded_file(table.table(), "/a.js"));
  EXPECT_FALSE(serve_embedded_file(table.table(), "/"));
  EXPECT_FALSE(serve_embedded_file(table.table(), "/b.js"));
}

TEST(EmbeddedFiles, DamagedCompressedDataIsNotServed) {
  const std::string good = brotli("hello world");
  // The intact stream is checked first, so that the refusals below can be put down to the damage:
  // a stream cut in half, extra bytes after a complete one, and text that is no stream.
  EXPECT_EQ(brotli_decompress(good), "hello world");
  EXPECT_FALSE(brotli_decompress(good.substr(0, good.size() / 2)));
  EXPECT_FALSE(brotli_decompress(good + "trailing"));
  EXPECT_FALSE(brotli_decompress("not brotli at all"));
}

// The generator, run as the build runs it.
class EmbedGenerator : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folder, and
  // remove_all clears what an interrupted run with the same id left. x.js has an ordinary name
  // inside a hidden folder, so it shows that whole hidden folders are skipped, not just hidden
  // files.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zk-embed-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in/assets");
    fs::create_directories(dir_ / "in/.cache");
    write(dir_ / "in/index.html", "<!doctype html>");
    write(dir_ / "in/assets/app.js", "console.log(1)");
    write(dir_ / "in/.zk-build-stamp", "stamp");
    write(dir_ / "in/.cache/x.js", "hidden");
    write(dir_ / "in/assets/.DS_Store", "hidden");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream is flushed and closed at the end of the statement, so the generator
  // started next sees the whole file.
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Returns the raw status from std::system, which is 0 when the program ran and exited with 0.
  // The quotes keep paths with spaces as single arguments; only standard output is discarded, so
  // error messages still reach the test log.
  int run(const fs::path& out) {
    const std::string command = std::string(ZK_BINARY_DIR) + "/host/zk_embed '" + (dir_ / "in").string() + "' '" +
                                out.string() + "' > /dev/null";
    return std::system(command.c_str());
  }

  fs::path dir_;
};

TEST_F(EmbedGenerator, KeysFilesByRequestPathSkipsHiddenNamesAndRewritesOnlyOnChange) {
  // SetUp does not create "gen", so the first run also shows that the generator makes the output
  // folder.
  const fs::path out = dir_ / "gen/embedded.cpp";
  ASSERT_EQ(run(out), 0);
  const std::string first = read(out);
  // Data arrays are numbered in path order: "/assets/app.js" sorts before "/index.html", so they
  // get kData0 and kData1.
  EXPECT_NE(first.find("{\"/assets/app.js\", {kData0,"), std::string::npos) << first;
  EXPECT_NE(first.find("{\"/index.html\", {kData1,"), std::string::npos);
  EXPECT_EQ(first.find("stamp"), std::string::npos);
  EXPECT_EQ(first.find(".cache"), std::string::npos);
  EXPECT_EQ(first.find("DS_Store"), std::string::npos);
  EXPECT_NE(first.find("const zk::EmbeddedTable& zk::embedded_interface()"), std::string::npos);

  // An hour back, so a rewrite shows on file systems with coarse time stamps too.
  const auto past = fs::last_write_time(out) - std::chrono::hours(1);
  fs::last_write_time(out, past);
  ASSERT_EQ(run(out), 0);
  EXPECT_EQ(fs::last_write_time(out), past) << "unchanged input must leave the output untouched";

  // The new text has the same length as the old, so a comparison of file sizes alone would miss
  // this change.
  write(dir_ / "in/assets/app.js", "console.log(2)");
  ASSERT_EQ(run(out), 0);
  EXPECT_NE(read(out), first);
  EXPECT_NE(fs::last_write_time(out), past);
}

}  // namespace
}  // namespace zk

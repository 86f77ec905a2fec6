// What every answer tells the browser: no content sniffing anywhere, a script and framing policy on the
// interface's pages, and uploaded releases as downloads that never overwrite one another by accident.
#include <fstream>

#include "service/tests/hostile/raw_client.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

struct HeadersTag {
  static std::vector<std::string> args() { return {}; }
};
using Headers = SharedServiceTest<HeadersTag>;

TEST_F(Headers, EveryAnswerForbidsSniffingAndPagesCarryTheirPolicy) {
  auto ui = service().scratch() / "ui";
  std::filesystem::create_directories(ui / "assets");
  std::ofstream(ui / "index.html") << "<html>index</html>";
  std::ofstream(ui / "assets" / "app-1.js") << "console.log(1)";
  struct Case {
    std::string what, method, path;
    int status;
    bool page;
  };
  const std::vector<Case> cases = {
      {"API answer", "GET", "/api/health", 200, false},
      {"API error", "GET", "/api/nothing-here", 404, false},
      {"refused before the body", "POST", "/api/categories", 413, false},
      {"the page", "GET", "/", 200, true},
      {"a route of the page", "GET", "/pos", 200, true},
      {"a script", "GET", "/assets/app-1.js", 200, false},
      {"a missing file", "GET", "/assets/none.js", 404, false},
  };
  for (const auto& c : cases) {
    RawConnection conn(service().port());
    std::string extra = c.status == 413 ? "Content-Type: application/json\r\nContent-Length: 99999999\r\n" : "";
    conn.send(c.method + " " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
    auto answer = conn.read_answer(20s);
    auto head = answer.substr(0, answer.find("\r\n\r\n"));
    EXPECT_EQ(status_of(answer), c.status) << c.what;
    EXPECT_NE(head.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.what << "\n" << head;
    const bool has_policy = head.find("Content-Security-Policy: ") != std::string::npos;
    EXPECT_EQ(has_policy, c.page) << c.what;
    if (c.page) {
      EXPECT_NE(head.find("frame-ancestors 'none'"), std::string::npos) << head;
      EXPECT_NE(head.find("script-src 'self'"), std::string::npos) << head;
      EXPECT_NE(head.find("X-Frame-Options: DENY"), std::string::npos) << head;
    }
  }
}

TEST_F(Headers, UploadedFilesAreDownloadsAndNamesAreNotOverwrittenUnasked) {
  auto first = super().upload("/updater/upload", "file", "x.html", "<script>alert(document.cookie)</script>");
  ASSERT_EQ(first.status, 201) << first.raw;
  auto served = anon().raw("GET", "/releases/x.html", "");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(served.header("Content-Disposition"), "attachment; filename=\"x.html\"");
  EXPECT_EQ(served.header("X-Content-Type-Options"), "nosniff");

  auto again = super().upload("/updater/upload", "file", "x.html", "other bytes");
  EXPECT_EQ(again.status, 409) << again.raw;
  EXPECT_FALSE(again.body["error"].get<std::string>().empty());  // the release dialog shows `error`
  EXPECT_EQ(anon().raw("GET", "/releases/x.html", "").raw, "<script>alert(document.cookie)</script>");
  auto replaced = super().upload("/updater/upload?replace=true", "file", "x.html", "new bytes");
  EXPECT_EQ(replaced.status, 201) << replaced.raw;
  EXPECT_EQ(anon().raw("GET", "/releases/x.html", "").raw, "new bytes");
  // No temporary file is left behind by either.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(service().data_dir() / "releases"))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A page of another site can make a browser post a text/plain or form body without asking first; only JSON
// typed as such is read, so such a post neither signs in nor counts against the restaurant's address.
TEST_F(Headers, BodiesMustBeTypedAsJson) {
  auto v = make_venue(super(), "Typed Kitchen");
  const std::string good = json{{"email", v.admin_email}, {"password", "owner-pass"}}.dump();
  const std::string wrong = json{{"email", v.admin_email}, {"password", "wrong-pass"}}.dump();
  struct Case {
    std::string content_type;
    int status;
  };
  const std::vector<Case> cases = {
      {"Content-Type: application/json\r\n", 200},
      {"Content-Type: application/json; charset=utf-8\r\n", 200},
      {"Content-Type: Application/JSON\r\n", 200},
      {"Content-Type: text/plain\r\n", 415},
      {"Content-Type: text/plain; charset=utf-8\r\n", 415},
      {"Content-Type: application/x-www-form-urlencoded\r\n", 415},
      {"Content-Type: multipart/form-data; boundary=x\r\n", 415},
      {"Content-Type: application/jsonp\r\n", 415},
      {"Content-Type: \r\n", 415},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_of(exchange_with(service().port(), "127.0.9.1", "POST", "/api/auth/login", good, c.content_type)),
              c.status)
        << c.content_type;
  // Wrong passwords sent as a cross-site form are never checked, so they never lock the address out.
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(status_of(exchange_with(service().port(), "127.0.9.2", "POST", "/api/auth/login", wrong,
                                      "Content-Type: text/plain\r\n")),
              415);
  EXPECT_EQ(status_of(exchange(service().port(), "127.0.9.2", "POST", "/api/auth/login", good)), 200);
  // A body without any type is refused too, on signed-in routes as well; bodiless calls need none.
  auto untyped = v.admin.raw("POST", "/api/categories", json{{"name", "Soups"}, {"restaurantId", v.id}}.dump(),
                             {{"Content-Type", ""}});
  EXPECT_EQ(untyped.status, 415) << untyped.raw;
  EXPECT_EQ(v.admin.raw("POST", "/api/auth/logout", "", {{"Content-Type", ""}}).status, 204);
}

}  // namespace
}  // namespace zk::test

// The HTTP face: health, error shape, body limits, CORS, served interface files and releases.
#include <fstream>

#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Sends requests to a running service and checks what a client relies on: status, body text and
// headers. The tests mostly walk a table of cases, using raw() where the exact method, path or
// body matters and raw_exchange where even the headers are written by hand. args() names two
// origins, one after a blank and one with a closing slash, and the CORS test expects both to be
// accepted without these. The interface test puts its own files into the service's scratch
// directory before asking for them.
struct BasicsTag {
  static std::vector<std::string> args() { return {"--cors-origins", "http://localhost:3000, https://pos.example/"}; }
};
using Basics = SharedServiceTest<BasicsTag>;

TEST_F(Basics, HealthAnswersOk) {
  auto r = anon().get("/health");
  EXPECT_EQ(r.status, 200);
  // Compares the text and not the parsed JSON, so an added field or blank would fail too.
  EXPECT_EQ(r.raw, R"({"status":"ok"})");
}

TEST_F(Basics, ErrorsCarryStatusMessageAndReason) {
  struct Case {
    std::string method, path, body;
    int status;
    std::string message;
  };
  // A known path with the wrong method gives 405, an unknown path 404. An array is valid JSON, so
  // it gets a message other than the one for broken JSON.
  const std::vector<Case> cases = {
      {"GET", "/api/no-such-thing", "", 404, "Cannot GET /api/no-such-thing"},
      {"POST", "/api/tables", "{not json", 400, "Malformed JSON body"},
      {"POST", "/api/tables", "[1,2]", 400, "The request body must be a JSON object"},
      {"PUT", "/api/health", "{}", 405, "Method not allowed"},
      {"GET", "/api/tables", "", 401, "Unauthorized"},
  };
  for (const auto& c : cases) {
    // The row that expects 401 goes out without a token. The others carry the
    // super-administrator's, so that a missing sign-in can't hide the error they are about.
    auto r = (c.status == 401 ? anon() : super()).raw(c.method, c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
    // The status is repeated in the body, and the two must agree.
    EXPECT_EQ(r.body["statusCode"], c.status) << r.raw;
    EXPECT_EQ(r.body["message"], c.message) << r.raw;
    EXPECT_TRUE(r.body["error"].is_string()) << r.raw;
  }
}

TEST_F(Basics, WrongTypesAndMissingFieldsAreBadRequestsNeverServerErrors) {
  auto v = make_venue(super(), "Types Cafe");
  struct Case {
    std::string method, path;
    json body;
  };
  // The ids of tables, items and categories come from the admin's own venue, so a refusal is about
  // the shape or range of the values: a quantity of 1.5, a percentage of 101, a name that is a
  // number.
  const std::vector<Case> cases = {
      {"POST", "/tables", {{"number", "3"}, {"capacity", "many"}, {"restaurantId", v.id}}},
      {"POST", "/tables", {{"number", json::array()}, {"restaurantId", v.id}}},
      {"POST", "/tables", {{"capacity", 2}, {"restaurantId", v.id}}},
      {"POST", "/menu-items", {{"name", "X"}, {"price", "abc"}, {"categoryId", v.category_id}, {"restaurantId", v.id}}},
      {"POST", "/menu-items", {{"name", 5}, {"price", 1}, {"categoryId", v.category_id}, {"restaurantId", v.id}}},
      {"POST", "/orders", {{"restaurantId", v.id}, {"tableId", v.table_ids[0]}, {"items", "dal"}}},
      {"POST", "/orders", {{"restaurantId", v.id}, {"tableId", v.table_ids[0]}, {"items", {{{"quantity", 1}}}}}},
      {"POST",
       "/orders",
       {{"restaurantId", v.id},
        {"tableId", v.table_ids[0]},
        {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1.5}}}}}},
      {"POST", "/orders", {{"restaurantId", 7}, {"tableId", v.table_ids[0]}, {"items", json::array()}}},
      {"POST", "/coupons", {{"code", "X"}, {"discountPercentage", true}, {"restaurantId", v.id}}},
      {"PATCH", "/restaurants/" + v.id + "/settings", {{"gstPercentage", "five"}}},
      {"PATCH", "/restaurants/" + v.id + "/settings", {{"gst_percentage", 101}}},
      {"POST", "/users", {{"name", "A"}, {"email", "a"}, {"password", 123456}, {"restaurantId", v.id}}},
      {"GET", "/orders?restaurantId=" + v.id + "&startDate=yesterday", nullptr},
      {"GET", "/restaurants/" + v.id + "/analytics/detailed?timeframe=decade", nullptr},
  };
  for (const auto& c : cases) {
    // GET rows have their fault in the query string and send no body; their nullptr just fills the
    // field. raw() needs the "/api" prefix spelled out.
    auto r = c.method == "GET" ? v.admin.get(c.path) : v.admin.raw(c.method, "/api" + c.path, c.body.dump());
    EXPECT_EQ(r.status, 400) << c.method << " " << c.path << " " << c.body.dump() << " -> " << r.raw;
    EXPECT_TRUE(r.body["message"].is_string()) << r.raw;
  }
}

TEST_F(Basics, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  // Announces 9 MiB and sends a few bytes: the answer comes from the headers alone.
  std::string head =
      "POST /api/categories HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Authorization: Bearer " +
      super().token() + "\r\nContent-Length: 9437184\r\n\r\n{\"name\":";
  // The announced length is 9 × 1024 × 1024 = 9437184 bytes, but the text stops after a few. A
  // service that waited for the rest before judging would have nothing to answer yet.
  auto answer = raw_exchange(service().port(), head);
  // rfind with position 0 can match at the very start alone, so this tests that the answer begins
  // with the 413 status line.
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  EXPECT_NE(answer.find(R"("statusCode":413)"), std::string::npos) << answer;
  // A body of JSON below the cap passes.
  std::string fine = "{\"name\":\"" + std::string(1024 * 1024, 'x') + "\"}";
  // The body is 1048576 letters plus 11 characters of JSON around them. A 400 instead of a 413
  // shows that it passed the size limit.
  EXPECT_EQ(super().raw("POST", "/api/categories", fine).status, 400);  // no restaurantId, but read and judged
}

TEST_F(Basics, CorsAnswersPreflightsForAllowedOriginsOnly) {
  struct Case {
    std::string origin;
    bool allowed;
  };
  // The first origin is allowed although args() does not list it, so the configured origins add to
  // it and don't replace it.
  for (const auto& c : std::vector<Case>{{"zaykora://localhost", true},
                                         {"http://localhost:3000", true},
                                         {"https://pos.example", true},
                                         {"https://evil.example", false}}) {
    // Sent without a token, as browsers do with a preflight; asking for one here would block all
    // calls from another origin.
    auto pre = anon().raw("OPTIONS", "/api/orders", "",
                          {{"Origin", c.origin},
                           {"Access-Control-Request-Method", "POST"},
                           {"Access-Control-Request-Headers", "authorization,content-type"}});
    auto get = anon().raw("GET", "/api/health", "", {{"Origin", c.origin}});
    if (c.allowed) {
      EXPECT_EQ(pre.status, 204) << c.origin;
      // The answer names the asking origin itself, not a wildcard.
      EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), c.origin);
      EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
      EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
      EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);
      EXPECT_EQ(get.header("Access-Control-Allow-Origin"), c.origin);
      // Browsers reject an answer that carries this header twice, which could happen if two layers
      // of the service each added it.
      EXPECT_EQ(get.headers.count("Access-Control-Allow-Origin"), 1u);
    } else {
      // A foreign origin has its preflight refused, while its plain GET just comes back without
      // the header, which makes the browser withhold the answer from the page.
      EXPECT_EQ(pre.status, 403) << c.origin;
      EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "");
      EXPECT_EQ(get.header("Access-Control-Allow-Origin"), "");
    }
  }
  // Errors carry the header too, so the page can read the message.
  auto denied = anon().raw("GET", "/api/tables", "", {{"Origin", "zaykora://localhost"}});
  EXPECT_EQ(denied.status, 401);
  EXPECT_EQ(denied.header("Access-Control-Allow-Origin"), "zaykora://localhost");
}

TEST_F(Basics, ServesTheInterfaceWithSinglePageFallbackAndNoEscape) {
  auto ui = service().scratch() / "ui";
  std::filesystem::create_directories(ui / "assets");
  std::ofstream(ui / "index.html") << "<html>index</html>";
  std::ofstream(ui / "assets" / "app-1234.js") << "console.log(1)";
  // Lies one level above the ui directory, exactly where a single ".." from the root of the
  // interface would lead.
  std::ofstream(service().scratch() / "secret.txt") << "secret";
  struct Case {
    std::string path;
    int status;
    std::string body, type;
  };
  // Paths such as "/pos" have no file and get the index page, so that the interface can do its own
  // routing. A missing asset must be a 404, since a browser would otherwise take the HTML for a
  // script. "%2e%2e" is ".." in percent-encoding, so the climb has to be caught after decoding
  // too.
  const std::vector<Case> cases = {
      {"/", 200, "<html>index</html>", "text/html; charset=utf-8"},
      {"/index.html", 200, "<html>index</html>", "text/html; charset=utf-8"},
      {"/pos", 200, "<html>index</html>", "text/html; charset=utf-8"},
      {"/super-admin/venues", 200, "<html>index</html>", "text/html; charset=utf-8"},
      {"/assets/app-1234.js", 200, "console.log(1)", "text/javascript; charset=utf-8"},
      {"/assets/missing.js", 404, "", ""},
      {"/../secret.txt", 404, "", ""},
      {"/assets/../../secret.txt", 404, "", ""},
      {"/%2e%2e/secret.txt", 404, "", ""},
      {"/releases/../zaykora.db", 404, "", ""},
  };
  for (const auto& c : cases) {
    auto r = anon().raw("GET", c.path, "");
    EXPECT_EQ(r.status, c.status) << c.path;
    // Text and type are compared for served files alone; the 404 rows leave both empty and are
    // judged by their status.
    if (c.status == 200) {
      EXPECT_EQ(r.raw, c.body) << c.path;
      EXPECT_EQ(r.header("Content-Type"), c.type) << c.path;
    }
  }
}

}  // namespace
}  // namespace zk::test

// Settings from flags and environment, calendar arithmetic, routing and static path resolution.
#include <gtest/gtest.h>

#include <fstream>

#include "service/core/time_util.h"
#include "service/http/router.h"
#include "service/http/static_files.h"
#include "service/settings.h"

namespace zk::service {
namespace {

// Feeds literal arguments, texts and paths to the settings parser, the time helpers, the router
// and the static file resolver. Settings come back with an error text that is empty on success,
// while the offset, date and file parsers return an empty optional for bad input. Routing is
// observed through handlers that record their name. The static file test is the one that touches
// the disk, in a scratch folder it removes at the end.
TEST(Settings, DefaultsFlagsAndVariablesWithTheFlagWinning) {
  auto d = parse_settings({}, {});
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.settings.listen_host, "127.0.0.1");
  EXPECT_EQ(d.settings.listen_port, 8080);
  EXPECT_EQ(d.settings.db_url, "sqlite:./data/zaykora.db");
  EXPECT_EQ(d.settings.data_dir, "./data");
  EXPECT_EQ(d.settings.staff_mail_domain, "staff.zaykora.local");
  EXPECT_EQ(d.settings.public_web_host, "https://zaykora.example");
  EXPECT_EQ(d.settings.utc_offset_minutes, 330);
  EXPECT_FALSE(d.settings.seed_demo);
  EXPECT_EQ(d.settings.cors_origins, std::vector<std::string>{"zaykora://localhost"});
  EXPECT_EQ(d.settings.token_ttl_days, 30);

  // Covers both spellings, a value as the next argument and one after an equals sign, and a switch
  // given with no value. The offset -03:00 must be read as a value although it starts with a dash.
  auto r = parse_settings({"--listen", "0.0.0.0:9000", "--db=postgresql://u@h/db", "--seed-demo", "--utc-offset",
                           "-03:00", "--cors-origins", "http://a.test/, http://b.test"},
                          {{"ZK_LISTEN", "127.0.0.1:7000"},
                           {"ZK_DATA_DIR", "/srv/zk"},
                           {"ZK_SEED_DEMO", "0"},
                           {"ZK_STAFF_MAIL_DOMAIN", "crew.test"},
                           {"ZK_SUPERADMIN_EMAIL", "root@x.test"}});
  ASSERT_EQ(r.error, "");
  // ZK_LISTEN names another address here, so this shows the flag winning.
  EXPECT_EQ(r.settings.listen_host, "0.0.0.0");
  EXPECT_EQ(r.settings.listen_port, 9000);
  EXPECT_EQ(r.settings.db_url, "postgresql://u@h/db");
  // No flag sets the data folder, so the variable replaces the default.
  EXPECT_EQ(r.settings.data_dir, "/srv/zk");
  EXPECT_TRUE(r.settings.seed_demo);
  EXPECT_EQ(r.settings.utc_offset_minutes, -180);
  EXPECT_EQ(r.settings.staff_mail_domain, "crew.test");
  EXPECT_EQ(r.settings.superadmin_email, "root@x.test");
  EXPECT_FALSE(r.settings.superadmin_password);
  // Configured origins are added after the built-in one rather than replacing it, and the space
  // following the comma is dropped.
  EXPECT_EQ(r.settings.cors_origins,
            (std::vector<std::string>{"zaykora://localhost", "http://a.test", "http://b.test"}));
  // A switch can also be turned off by flag, against a variable that turns it on.
  EXPECT_TRUE(parse_settings({"--seed-demo=0"}, {{"ZK_SEED_DEMO", "1"}}).settings.seed_demo == false);

  // In order: no port, a port above 65535, an unsupported database scheme, a zone name instead of
  // an offset, a zero lifetime, an unknown flag, and a flag missing its value.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--listen", "8080"},
                                                               {"--listen", "h:99999"},
                                                               {"--db", "mysql://x"},
                                                               {"--utc-offset", "IST"},
                                                               {"--token-ttl-days", "0"},
                                                               {"--no-such-flag"},
                                                               {"--data-dir"}})
    EXPECT_NE(parse_settings(bad, {}).error, "") << bad[0];
  // Values from variables are checked as strictly as those from flags.
  EXPECT_NE(parse_settings({}, {{"ZK_UTC_OFFSET", "+25:00"}}).error, "");
  EXPECT_TRUE(parse_settings({"--help"}, {}).help);
}

TEST(Settings, UtcOffsets) {
  EXPECT_EQ(parse_utc_offset("+05:30"), 330);
  // The colon is optional: 5 x 60 + 45 = 345 minutes.
  EXPECT_EQ(parse_utc_offset("+0545"), 345);
  EXPECT_EQ(parse_utc_offset("-08:00"), -480);
  EXPECT_EQ(parse_utc_offset("Z"), 0);
  EXPECT_EQ(parse_utc_offset("+5"), 300);
  // The sign is required, since without it the text could be a time of day.
  EXPECT_FALSE(parse_utc_offset("05:30"));
  EXPECT_FALSE(parse_utc_offset("+05:75"));
}

TEST(Time, IsoTextsRoundTrip) {
  EXPECT_EQ(iso_utc(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(iso_utc(1741861230123), "2025-03-13T10:20:30.123Z");
  EXPECT_EQ(parse_iso("2025-03-13T10:20:30.123Z"), 1741861230123);
  // 15:50:30 less the offset of 5:30 is 10:20:30 UTC, the same instant as above.
  EXPECT_EQ(parse_iso("2025-03-13T15:50:30.123+05:30"), 1741861230123);
  // A bare date means midnight UTC.
  EXPECT_EQ(parse_iso("2025-03-13"), 1741824000000);
  // A day the month does not have is refused, not rolled over into March.
  EXPECT_FALSE(parse_iso("2025-02-30"));
  EXPECT_FALSE(parse_iso("13/03/2025"));
}

TEST(Time, LocalDaysAroundMidnight) {
  // 2025-03-14T18:29:59Z is 23:59:59 on the 14th in India; one second later it is the 15th.
  auto before = *parse_iso("2025-03-14T18:29:59Z"), after = *parse_iso("2025-03-14T18:30:00Z");
  EXPECT_EQ(format_date(civil_from_days(local_day(before, 330))), "2025-03-14");
  EXPECT_EQ(format_date(civil_from_days(local_day(after, 330))), "2025-03-15");
  // The start of a local day comes back as a UTC instant: midnight on the 15th at +330 minutes is
  // 18:30 UTC on the 14th, which is exactly the later instant.
  EXPECT_EQ(local_day_start(local_day(after, 330), 330), after);
  // A negative offset moves the date back: 02:00 UTC less 300 minutes is 21:00 the evening before.
  EXPECT_EQ(format_date(civil_from_days(local_day(*parse_iso("2025-03-15T02:00:00Z"), -300))), "2025-03-14");
  EXPECT_EQ(days_in_month(2024, 2), 29u);
  // 2100 divides by 100 but not by 400, so it is no leap year.
  EXPECT_EQ(days_in_month(2100, 2), 28u);
  EXPECT_EQ(month_from_abbrev("Mar"), 3u);
  EXPECT_FALSE(month_from_abbrev("mar"));
  EXPECT_STREQ(month_abbrev(12), "Dec");
}

TEST(Routing, LiteralSegmentsWinOverParameters) {
  Router r;
  std::string hit;
  // The handler outlives this call, so it copies the name, but it refers to the shared hit so that
  // the loop below can see which handler ran.
  auto mark = [&hit](std::string name) {
    return [&hit, name](ApiRequest&) {
      hit = name;
      return ApiResponse::no_content();
    };
  };
  // The parameter route is added before the literal one, here and for coupons, so a router that
  // took the first match would fail.
  r.add("GET", "/restaurants/:id", Access::signed_in, mark("one"));
  r.add("GET", "/restaurants/analytics/global", Access::signed_in, mark("global"));
  r.add("GET", "/restaurants/:id/analytics", Access::signed_in, mark("today"));
  r.add("GET", "/coupons/:id", Access::signed_in, mark("coupon"));
  r.add("GET", "/coupons/validate", Access::open, mark("validate"));
  struct Case {
    std::string method, path, hit, id;
    bool known;
  };
  // Empty segments are ignored, so //coupons//x1/ is /coupons/x1. The DELETE case has a path that
  // exists under another method, which the router reports differently from an unknown path.
  const std::vector<Case> cases = {
      {"GET", "/restaurants/abc", "one", "abc", true},
      {"GET", "/restaurants/analytics/global", "global", "", true},
      {"GET", "/restaurants/abc/analytics", "today", "abc", true},
      {"GET", "/coupons/validate", "validate", "", true},
      {"GET", "//coupons//x1/", "coupon", "x1", true},
      {"DELETE", "/restaurants/abc", "", "", true},
      {"GET", "/nothing", "", "", false},
  };
  for (const auto& c : cases) {
    ApiRequest req;
    req.method = c.method;
    req.path = c.path;
    auto m = r.find(req);
    if (c.hit.empty()) {
      EXPECT_EQ(m.handler, nullptr) << c.path;
      EXPECT_EQ(m.path_known, c.known) << c.path;
      continue;
    }
    ASSERT_NE(m.handler, nullptr) << c.path;
    // Otherwise a name left by the previous case could pass for this one.
    hit.clear();
    (*m.handler)(req);
    EXPECT_EQ(hit, c.hit) << c.path;
    // The handlers ignore the request, so the parameter must have been stored in it by find.
    if (!c.id.empty()) EXPECT_EQ(req.param("id"), c.id);
  }
}

TEST(StaticFiles, ResolvesInsideTheFolderOnly) {
  namespace fs = std::filesystem;
  auto root = fs::temp_directory_path() / ("zk-static-" + std::to_string(getpid()));
  fs::create_directories(root / "ui" / "assets");
  std::ofstream(root / "ui" / "index.html") << "x";
  std::ofstream(root / "ui" / "assets" / "a.js") << "x";
  std::ofstream(root / "outside.txt") << "x";
  // The link lies inside the served folder but leads out of it, so checking the request path alone
  // would not be enough to refuse it.
  fs::create_symlink(root / "outside.txt", root / "ui" / "link.txt");
  auto ui = root / "ui";
  // The expected path is made canonical too, because the temporary folder may itself be reached
  // through a link.
  EXPECT_EQ(resolve_static(ui, "/"), fs::canonical(ui / "index.html"));
  EXPECT_EQ(resolve_static(ui, "/assets/a.js"), fs::canonical(ui / "assets" / "a.js"));
  for (const char* bad : {"/../outside.txt", "/assets/../../outside.txt", "/link.txt", "/.hidden", "/a\\b", "/missing"})
    EXPECT_FALSE(resolve_static(ui, bad)) << bad;
  EXPECT_EQ(content_type_for("x.woff2"), "font/woff2");
  // The extension is matched regardless of case, and an unknown one falls back to plain bytes.
  EXPECT_EQ(content_type_for("X.ZIP"), "application/zip");
  EXPECT_EQ(content_type_for("x.unknown"), "application/octet-stream");
  EXPECT_TRUE(looks_like_route("/pos"));
  EXPECT_FALSE(looks_like_route("/assets/a.js"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zk::service

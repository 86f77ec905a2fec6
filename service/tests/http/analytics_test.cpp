// Analytics on a small fixture with known answers. The fixture is written through the service's own storage
// code before the service starts, because the protocol cannot backdate orders.
#include <map>

#include "service/app_context.h"
#include "service/auth/passwords.h"
#include "service/core/time_util.h"
#include "service/resources/orders.h"
#include "service/resources/sales_ledger.h"
#include "service/storage/schema.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

using service::civil_from_days;
using service::CivilDate;
using service::days_from_civil;
using service::kMsPerDay;
using service::local_day;
using service::local_day_start;

// In minutes: 5 * 60 + 30 = 330. It must agree with the "+05:30" the first test passes to the
// service, or the expected days would be cut at another midnight.
constexpr int kOffset = 330;  // +05:30

// What the tests expect of one order. The category figures include tax and discount and add up to
// revenue; an open order has none.
struct FixtureOrder {
  std::int64_t at;  // creation instant
  bool completed;
  std::map<std::string, double> by_category;  // its revenue per category (known by hand)
  double revenue;
};

// Each test gets its own database with the same seven orders around the current day. SetUp fills
// it in-process, the test then starts the service on the same URL, and db_ stays open for rows the
// API cannot create. Expected figures come from orders_, never from the service.
class Analytics : public ::testing::Test {
 protected:
  void SetUp() override {
    service::init_crypto();
    // The process id keeps test processes running side by side apart. Within one process the name
    // repeats, which works because TearDown removes the directory before the next SetUp.
    scratch_ = std::filesystem::temp_directory_path() / ("zk-analytics-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch_);
    url_ = fresh_database_url(scratch_);
    db_ = db::Database::open(url_);
    db::migrate(*db_);
    // Done before any order is placed and with the same offset as in settings. The second test
    // relies on this: it starts the service over the same data with another offset.
    service::ledger::rebuild_if_needed(*db_, kOffset);
    service::Settings settings;
    settings.utc_offset_minutes = kOffset;
    service::AppContext app{settings, *db_};

    // Read once, so that all the fixture instants and today_ are derived from the same moment.
    now_ = service::now_ms();
    today_ = local_day(now_, kOffset);
    const std::int64_t midnight = local_day_start(today_, kOffset);
    auto& c = db_->conn();
    // The 5 % tax enters all the expected figures: one dal at 100 brings 105. The second
    // restaurant never gets an order and shows how an empty one is reported.
    c.execute(
        "INSERT INTO restaurants (id, name, gst_percentage, created_at, updated_at) VALUES ('r1', 'Known', 5, 0, 0)");
    c.execute("INSERT INTO restaurants (id, name, created_at, updated_at) VALUES ('r2', 'Quiet', 1, 1)");
    c.execute(
        "INSERT INTO categories (restaurant_id, id, name, created_at, updated_at) VALUES "
        "('r1', 'mains', 'Mains', 0, 0), ('r1', 'rice', 'Rice', 1, 1)");
    c.execute(
        "INSERT INTO menu_items (restaurant_id, id, category_id, name, price, image, created_at, updated_at) "
        "VALUES ('r1', 'dal', 'mains', 'Dal', 100, 'x', 0, 0), ('r1', 'biryani', 'rice', 'Biryani', 250, 'x', 1, 1)");
    // t1 takes the completed orders one after another, t3 keeps the open one, and t2 stays free,
    // so one table of three is active.
    c.execute(
        "INSERT INTO dining_tables (restaurant_id, id, number, capacity, status, created_at, updated_at) VALUES "
        "('r1', 't1', '1', 4, 'EMPTY', 0, 0), ('r1', 't2', '2', 4, 'EMPTY', 1, 1), "
        "('r1', 't3', '3', 4, 'EMPTY', 2, 2)");
    // Stored in capitals, while order b redeems it as "ten", so the lookup has to ignore case.
    c.execute(
        "INSERT INTO coupons (restaurant_id, id, code, discount_percentage, is_active, created_at, updated_at) "
        "VALUES ('r1', 'k1', 'TEN', 10, 1, 0, 0)");

    // Fractions of the time elapsed today keep both orders in today and never in the future, with
    // b before a. At noon, b falls at 04:00 and a at 08:00; a fixed hour would fail early in the
    // day.
    const std::int64_t a_at = midnight + (now_ - midnight) * 2 / 3, b_at = midnight + (now_ - midnight) / 3;
    // B: 250 + 100 with 10 % off = 315, GST 15.75: 330.75, shared 250:100 between Rice and Mains.
    add({"b", b_at, true, {{"Rice", 236.25}, {"Mains", 94.5}}, 330.75}, {{"biryani", 1}, {"dal", 1}});
    // 2 * 100 = 200, plus 5 % tax = 210.
    add({"a", a_at, true, {{"Mains", 210}}, 210}, {{"dal", 2}});
    // One millisecond after a, which makes it the newest order of the day.
    add({"c", a_at + 1, false, {}, 0}, {{"biryani", 2}});  // still open: no revenue
    // Yesterday at 20:00 local time: 2 * 250 = 500, plus 25 tax = 525. This is 14:30 UTC, so the
    // order keeps its date in the UTC test.
    add({"d", local_day_start(today_ - 1, kOffset) + 20 * 3600000LL, true, {{"Rice", 525}}, 525}, {{"biryani", 2}});
    add({"e", local_day_start(today_ - 10, kOffset) + 13 * 3600000LL, true, {{"Mains", 315}}, 315}, {{"dal", 3}});
    // Outside the last 30 days but inside the 30 before them (59 to 30 days ago), so it gives that
    // timeframe's previous period a known 105.
    add({"f", local_day_start(today_ - 40, kOffset) + 13 * 3600000LL, true, {{"Mains", 105}}, 105}, {{"dal", 1}});
    // More than a year back, so it can never count in this calendar year: 4 * 250 = 1000, plus 50
    // tax = 1050.
    add({"g", local_day_start(today_ - 400, kOffset) + 13 * 3600000LL, true, {{"Rice", 1050}}, 1050}, {{"biryani", 4}});
    // The map yields ids alphabetically, not by time, so a is placed before the earlier b.
    // Completing each order inside the loop frees t1 for the next; c stays open and therefore has
    // t3 to itself.
    for (auto& [id, o] : orders_) {
      service::orders::PlaceInput in;
      in.id = id;
      in.restaurant_id = "r1";
      in.table_id = id == "c" ? "t3" : "t1";
      in.created_at = o.at;
      // No price is given with the line; the expected figures rest on the menu prices 100 and 250.
      for (auto& [item, qty] : lines_[id]) in.items.push_back({item, qty, std::nullopt});
      if (id == "b") in.coupon_code = "ten";
      service::orders::place(app, in);
      // Paid ten minutes after creation. The expected sums go by the creation instant, so the
      // payment time must not move revenue to another day or hour.
      if (o.completed) service::orders::complete(app, id, service::PaymentMethod::cash, o.at + 600000);
    }
  }
  // The database is closed before its directory goes. The error_code overload keeps a failed
  // removal from throwing out of the teardown.
  void TearDown() override {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }

  struct Seed {
    std::string id;
    std::int64_t at;
    bool completed;
    std::map<std::string, double> by_category;
    double revenue;
  };
  // Splits a seed into its expected figures and its lines, both under the same id. Reusing an id
  // would silently replace the earlier order.
  void add(Seed s, std::vector<std::pair<std::string, int>> lines) {
    orders_[s.id] = {s.at, s.completed, s.by_category, s.revenue};
    lines_[s.id] = std::move(lines);
  }

  // Sums of the fixture over local days [first, last].
  struct Expect {
    double revenue = 0;
    std::int64_t orders = 0;
    std::map<std::string, double> categories;
  };
  // Works out the right answer independently of the service. Both ends are inclusive and open
  // orders are skipped: from 10 days ago to yesterday gives 315 + 525 = 840 over 2 orders. It
  // reads orders_ as it is now, so a test that deletes an order must erase it there too.
  Expect expect(std::int64_t first, std::int64_t last, int offset = kOffset) const {
    Expect e;
    for (auto& [id, o] : orders_) {
      auto d = local_day(o.at, offset);
      if (!o.completed || d < first || d > last) continue;
      e.revenue += o.revenue;
      e.orders += 1;
      for (auto& [cat, rev] : o.by_category) e.categories[cat] += rev;
    }
    return e;
  }

  // Shares are percentages rounded to two decimals. Today Rice has 236.25 of 540.75, which is
  // 43.69, and Mains 304.5, which is 56.31. The size is compared first, because got[cat] would
  // quietly add a zero for a missing category.
  static void check_categories(const json& data, const Expect& e) {
    std::map<std::string, double> got;
    for (auto& c : data) got[c["name"]] = c["value"].get<double>();
    ASSERT_EQ(got.size(), e.categories.size()) << data.dump();
    for (auto& [cat, rev] : e.categories)
      EXPECT_NEAR(got[cat], std::round(rev / e.revenue * 10000) / 100, 1e-9) << cat << " " << data.dump();
  }

  std::filesystem::path scratch_;
  std::string url_;
  std::unique_ptr<db::Database> db_;
  std::int64_t now_ = 0, today_ = 0;
  std::map<std::string, FixtureOrder> orders_;
  std::map<std::string, std::vector<std::pair<std::string, int>>> lines_;
};

TEST_F(Analytics, KnownAnswersForEveryTimeframe) {
  // Same offset as the fixture, so the service cuts days where expect() does.
  ServiceProcess svc({{"--utc-offset", "+05:30"}, url_, scratch_ / "data"});
  auto admin_id = service::new_uuid();
  {
    // An administrator of the fixture restaurant, signed in through the API.
    auto hash = service::hash_password("fixture-pass");
    // Written straight into the database while the service runs; signing in below then goes
    // through the API and also makes this the one active user counted later.
    db_->conn().execute(
        "INSERT INTO users (id, restaurant_id, name, email, email_key, role, password_hash, created_at, updated_at) "
        "VALUES ($1, 'r1', 'Admin', 'admin@known.test', 'admin@known.test', 'ADMIN', $2, 0, 0)",
        {db::v(admin_id), db::v(hash)});
  }
  auto admin = sign_in(svc.port(), "admin@known.test", "fixture-pass");
  auto super = sign_in(svc.port(), kSuperEmail, kSuperPassword);
  const CivilDate date = civil_from_days(today_);

  // Today's summary.
  auto today = admin.get("/restaurants/r1/analytics");
  ASSERT_EQ(today.status, 200) << today.raw;
  // a and b: 210 + 330.75. The open order c adds nothing.
  EXPECT_NEAR(today.body["todayRevenue"].get<double>(), 540.75, 1e-9);
  EXPECT_EQ(today.body["todayOrders"], 3);  // what recentOrders lists: open orders included
  EXPECT_EQ(today.body["todayCompletedOrders"], 2);
  EXPECT_EQ(today.body["totalTables"], 3);
  ASSERT_EQ(today.body["recentOrders"].size(), 3u);
  EXPECT_EQ(today.body["recentOrders"][0]["id"], "c");  // newest first, open orders included
  EXPECT_EQ(today.body["recentOrders"][0]["time"], today.body["recentOrders"][0]["createdAt"]);
  // Index 1 is a, since the list runs c, a, b.
  EXPECT_FALSE(today.body["recentOrders"][1]["items"].empty());

  // A timeframe with the inclusive local days it should cover and the number of points its chart
  // should have.
  struct Case {
    std::string timeframe;
    std::int64_t first, last;
    size_t points;
  };
  const std::int64_t month_first = days_from_civil({date.year, date.month, 1});
  // The month ends today, so its chart grows by a point a day, while the year runs to 31 December
  // and has 12 points, future months included.
  const std::vector<Case> cases = {
      {"today", today_, today_, 24},
      {"7days", today_ - 6, today_, 7},
      {"30days", today_ - 29, today_, 30},
      {"month", month_first, today_, static_cast<size_t>(today_ - month_first + 1)},
      {"year", days_from_civil({date.year, 1, 1}), days_from_civil({date.year, 12, 31}), 12},
  };
  for (const auto& c : cases) {
    auto r = admin.get("/restaurants/r1/analytics/detailed?timeframe=" + c.timeframe);
    ASSERT_EQ(r.status, 200) << c.timeframe << " " << r.raw;
    auto e = expect(c.first, c.last);
    const auto& ov = r.body["overview"];
    EXPECT_NEAR(ov["totalRevenue"].get<double>(), e.revenue, 1e-6) << c.timeframe;
    EXPECT_EQ(ov["totalOrders"], e.orders) << c.timeframe;
    EXPECT_EQ(ov["newCustomers"], e.orders) << c.timeframe;
    EXPECT_NEAR(ov["avgOrderValue"].get<double>(), e.orders ? e.revenue / e.orders : 0, 1e-6) << c.timeframe;
    // Order c holds t3 right now, so the figure is the same whichever timeframe is asked for.
    EXPECT_EQ(ov["activeTables"], 1) << c.timeframe;
    ASSERT_EQ(r.body["salesData"].size(), c.points) << c.timeframe;
    // The points must add up to the total; an order dropped from or counted twice in the chart
    // would show here.
    double series = 0;
    for (auto& p : r.body["salesData"]) series += p["total"].get<double>();
    EXPECT_NEAR(series, e.revenue, 1e-6) << c.timeframe;
    check_categories(r.body["categoryData"], e);
    // The same number of days just before, for growth figures.
    const std::int64_t length = c.last - c.first + 1;
    auto before = expect(c.first - length, c.first - 1);
    const auto& prev = r.body["previousPeriod"];
    EXPECT_EQ(prev["startDate"], service::format_date(civil_from_days(c.first - length))) << c.timeframe;
    EXPECT_EQ(prev["endDate"], service::format_date(civil_from_days(c.first - 1))) << c.timeframe;
    EXPECT_NEAR(prev["totalRevenue"].get<double>(), before.revenue, 1e-6) << c.timeframe;
    EXPECT_EQ(prev["totalOrders"], before.orders) << c.timeframe;
  }
  // Yesterday's 525 is today's previous period; ten days ago falls in the previous 7 days.
  EXPECT_NEAR(admin.get("/restaurants/r1/analytics/detailed?timeframe=today")
                  .body["previousPeriod"]["totalRevenue"]
                  .get<double>(),
              525, 1e-9);
  // Labels and placement of single points.
  auto hourly = admin.get("/restaurants/r1/analytics/detailed?timeframe=today").body["salesData"];
  EXPECT_EQ(hourly[0]["name"], "00:00");
  EXPECT_EQ(hourly[23]["name"], "23:00");
  const std::int64_t midnight = local_day_start(today_, kOffset);
  // Added with += because both orders can fall in the same hour: at 00:45, b is at 00:15 and a at
  // 00:30, and hour 0 holds 540.75.
  std::vector<double> hours(24, 0);
  hours[static_cast<size_t>((orders_.at("a").at - midnight) / 3600000)] += 210;
  hours[static_cast<size_t>((orders_.at("b").at - midnight) / 3600000)] += 330.75;
  for (size_t h = 0; h < 24; ++h) EXPECT_NEAR(hourly[h]["total"].get<double>(), hours[h], 1e-9) << h;
  auto week = admin.get("/restaurants/r1/analytics/detailed?timeframe=7days").body["salesData"];
  // The seven points run from six days ago to today, so index 5 is yesterday.
  EXPECT_NEAR(week[5]["total"].get<double>(), 525, 1e-9);  // yesterday
  EXPECT_EQ(week[6]["date"], service::format_date(date));
  EXPECT_EQ(week[6]["name"], std::to_string(date.day) + " " + service::month_abbrev(date.month));
  auto year = admin.get("/restaurants/r1/analytics/detailed?timeframe=year").body["salesData"];
  EXPECT_EQ(year[0]["name"], "Jan");
  EXPECT_EQ(year[11]["name"], "Dec");
  // A custom range of local days.
  auto from = service::format_date(civil_from_days(today_ - 10)),
       to = service::format_date(civil_from_days(today_ - 1));
  auto custom = admin.get("/restaurants/r1/analytics/detailed?timeframe=custom&startDate=" + from + "&endDate=" + to);
  ASSERT_EQ(custom.status, 200) << custom.raw;
  // Order d yesterday with 525 and order e ten days ago with 315. Both end days must count, or one
  // of the two would be missing.
  EXPECT_NEAR(custom.body["overview"]["totalRevenue"].get<double>(), 840, 1e-9);
  EXPECT_EQ(custom.body["salesData"].size(), 10u);
  // A range that ends before it starts is refused, not answered with zeros; so is a custom range
  // without dates in the next check.
  EXPECT_EQ(
      admin.get("/restaurants/r1/analytics/detailed?timeframe=custom&startDate=" + to + "&endDate=" + from).status,
      400);
  EXPECT_EQ(admin.get("/restaurants/r1/analytics/detailed?timeframe=custom").status, 400);

  // The super-administrator's views: this month's calendar, this year's months, every restaurant this month.
  auto explorer = super.get("/restaurants/r1/explorer");
  ASSERT_EQ(explorer.status, 200);
  // The calendar covers the whole month, including days still to come, so the day of the month
  // minus one is a valid index.
  EXPECT_EQ(explorer.body["calendarData"].size(), service::days_in_month(date.year, date.month));
  EXPECT_EQ(explorer.body["calendarData"][date.day - 1]["day"], date.day);
  EXPECT_NEAR(explorer.body["calendarData"][date.day - 1]["revenue"].get<double>(), 540.75, 1e-9);
  // Completed orders only: a and b, unlike todayOrders above, which also counts c.
  EXPECT_EQ(explorer.body["calendarData"][date.day - 1]["orders"], 2);
  auto year_expect = expect(days_from_civil({date.year, 1, 1}), days_from_civil({date.year, 12, 31}));
  EXPECT_NEAR(explorer.body["stats"]["totalRevenue"].get<double>(), year_expect.revenue, 1e-6);
  EXPECT_EQ(explorer.body["yearlyData"].size(), 12u);
  EXPECT_EQ(explorer.body["yearlyData"][date.month - 1]["name"], service::month_abbrev(date.month));
  // Active users signed in within 30 days: the administrator just now, not a waiter last seen 31 days ago nor
  // one who never signed in.
  db_->conn().execute(
      "INSERT INTO users (id, restaurant_id, name, email, email_key, role, password_hash, created_at, updated_at, "
      "last_signed_in_at) VALUES ('w1', 'r1', 'Old', 'old@known.test', 'old@known.test', 'STAFF', 'x', 0, 0, $1), "
      "('w2', 'r1', 'New', 'new@known.test', 'new@known.test', 'STAFF', 'x', 0, 0, NULL)",
      {db::v(now_ - 31 * kMsPerDay)});
  EXPECT_EQ(super.get("/restaurants/r1/explorer").body["stats"]["activeUsers"], 1);
  EXPECT_EQ(super.get("/restaurants/r2/explorer").body["stats"]["activeUsers"], 0);
  auto global = super.get("/restaurants/analytics/global");
  ASSERT_EQ(global.status, 200);
  auto month_expect = expect(month_first, today_);
  EXPECT_NEAR(global.body["overview"]["totalRevenue"].get<double>(), month_expect.revenue, 1e-6);
  EXPECT_EQ(global.body["overview"]["totalOrders"], month_expect.orders);
  // The comparison covers the same number of days just before the 1st, not the whole previous
  // month: on the 10th it is the last 10 days of that month.
  const std::int64_t elapsed = today_ - month_first + 1;
  EXPECT_NEAR(global.body["previousPeriod"]["totalRevenue"].get<double>(),
              expect(month_first - elapsed, month_first - 1).revenue, 1e-6);
  EXPECT_EQ(global.body["previousPeriod"]["startDate"], service::format_date(civil_from_days(month_first - elapsed)));
  // The restaurant without orders is listed too, with zero revenue, and comes after r1.
  ASSERT_EQ(global.body["restaurantBreakdown"].size(), 2u);
  EXPECT_EQ(global.body["restaurantBreakdown"][0]["id"], "r1");
  EXPECT_EQ(global.body["restaurantBreakdown"][0]["orderCount"], month_expect.orders);
  EXPECT_EQ(global.body["restaurantBreakdown"][1]["name"], "Quiet");
  EXPECT_EQ(global.body["restaurantBreakdown"][1]["totalRevenue"], 0.0);

  // Changes to completed orders move the figures with them.
  ASSERT_EQ(admin.del("/orders/e").status, 204);
  auto thirty = admin.get("/restaurants/r1/analytics/detailed?timeframe=30days").body["overview"];
  // Erased only after the service has deleted it, so that expect() leaves out its 315 as well.
  orders_.erase("e");
  EXPECT_NEAR(thirty["totalRevenue"].get<double>(), expect(today_ - 29, today_).revenue, 1e-6);
  ASSERT_EQ(admin.post("/orders/c/complete-payment", {{"paymentMethod", "CARD"}}).status, 200);
  auto now_today = admin.get("/restaurants/r1/analytics/detailed?timeframe=today").body["overview"];
  // Paying c adds 2 * 250 plus 5 % = 525 to today, the day it was created, and frees the last
  // occupied table.
  EXPECT_NEAR(now_today["totalRevenue"].get<double>(), 540.75 + 525, 1e-6);
  EXPECT_EQ(now_today["totalOrders"], 3);
  EXPECT_EQ(now_today["activeTables"], 0);
}

// SetUp built the daily sales at +05:30. Starting the service at +00:00 on the same database must
// regroup them, or orders near midnight would stay on the wrong day.
TEST_F(Analytics, ChangingTheLocalOffsetRebuildsTheDailySales) {
  // At UTC the same orders fall on UTC days.
  ServiceProcess svc({{"--utc-offset", "+00:00"}, url_, scratch_ / "data"});
  auto super = sign_in(svc.port(), kSuperEmail, kSuperPassword);
  auto r = super.get("/restaurants/r1/analytics/detailed?timeframe=30days");
  ASSERT_EQ(r.status, 200);
  // Not always the same date as today_: at 02:00 on the 10th at +05:30 it is still 20:30 on the
  // 9th in UTC. The expected range and the orders' days therefore both use offset 0.
  const std::int64_t utc_today = local_day(service::now_ms(), 0);
  auto e = expect(utc_today - 29, utc_today, 0);
  EXPECT_NEAR(r.body["overview"]["totalRevenue"].get<double>(), e.revenue, 1e-6);
  EXPECT_EQ(r.body["overview"]["totalOrders"], e.orders);
  check_categories(r.body["categoryData"], e);
}

}  // namespace
}  // namespace zk::test

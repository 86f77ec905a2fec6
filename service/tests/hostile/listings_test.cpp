// Bounded listings: GET /orders never answers a restaurant's whole history, date ranges are capped and paged,
// and the analytics lists agree with their counts and page through the whole period.
#include <ctime>
#include <set>

#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Adds no arguments for the service. Each test below makes its own venue and asks only for that
// venue's orders, so their counts do not mix.
struct ListingsTag {
  static std::vector<std::string> args() { return {}; }
};
using Listings = SharedServiceTest<ListingsTag>;

// The extra braces around the item make "items" an array holding one object.
json cart(const Venue& v, const std::string& table) {
  return {{"restaurantId", v.id}, {"tableId", table}, {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}}}}};
}

// Places an order on the table and, unless `open`, pays it; answers its id.
std::string order(const Venue& v, const std::string& table, bool open = false) {
  auto r = v.staff.post("/orders", cart(v, table));
  EXPECT_EQ(r.status, 201) << r.raw;
  std::string id = r.body["id"];
  if (!open) EXPECT_EQ(v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CASH"}}).status, 200);
  return id;
}

// Ages an order by writing to the service's database directly. Times are in milliseconds, so 3
// days subtract 259200000; the cast comes before the multiplication because 25 days would already
// overflow a 32-bit int.
void move_back(const std::string& db_url, const std::string& id, int days) {
  auto db = db::Database::open(db_url);
  // Placeholders go by number, not by position: $1 is the id although $2 stands first in the text.
  db->conn().execute("UPDATE orders SET created_at = created_at - $2 WHERE id = $1",
                     {db::v(id), db::v(static_cast<std::int64_t>(days) * 86400000)});
}

// The UTC date `offset_days` from now, as clients send dates.
std::string iso_day(int offset_days) {
  // UTC has no daylight saving, so steps of 86400 seconds land on the right date.
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offset_days) * 86400;
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::gmtime(&t));
  return buf;
}

// A set drops order and duplicates, so tests that care about either check it separately.
std::set<std::string> ids_of(const json& orders) {
  std::set<std::string> out;
  for (const auto& o : orders) out.insert(o["id"].get<std::string>());
  return out;
}

TEST_F(Listings, WithoutDatesTheListHoldsOpenOrdersAndTodayOnly) {
  auto v = make_venue(super(), "Bounded Bistro");
  const std::string old_paid = order(v, v.table_ids[0]);
  // Placed after the paid order on the same table: a table has one open order at a time, so the
  // one left open must come last.
  const std::string old_open = order(v, v.table_ids[0], true);
  // Both old orders get the same age, so only their status can explain why one is listed and the
  // other is not.
  move_back(service().db_url(), old_paid, 3);
  move_back(service().db_url(), old_open, 3);
  const std::string today_paid = order(v, v.table_ids[1]);
  const std::string today_open = order(v, v.table_ids[1], true);

  auto all = v.staff.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(all.status, 200) << all.raw;
  ASSERT_TRUE(all.body.is_array());
  EXPECT_EQ(ids_of(all.body), (std::set<std::string>{old_open, today_paid, today_open}));
  EXPECT_EQ(all.body[2]["id"], old_open);  // newest first
  auto open = v.staff.get("/orders?restaurantId=" + v.id + "&status=PENDING");
  EXPECT_EQ(ids_of(open.body), (std::set<std::string>{old_open, today_open}));
  // A dated range reaches back.
  auto week = v.staff.get("/orders?restaurantId=" + v.id + "&startDate=" + iso_day(-7) + "&endDate=" + iso_day(0));
  // The end date is inclusive: today's orders are in a range that ends with today's date.
  EXPECT_EQ(ids_of(week.body), (std::set<std::string>{old_paid, old_open, today_paid, today_open}));
}

TEST_F(Listings, RangesAreCappedAndPagedWithCursors) {
  auto v = make_venue(super(), "Paged Palace");
  std::vector<std::string> placed;
  // Each order is paid at once, so the next one on the same table is a new order rather than a
  // change to an open one.
  for (int i = 0; i < 7; ++i) placed.push_back(order(v, v.table_ids[static_cast<size_t>(i % 2)]));
  const std::string base = "/orders?restaurantId=" + v.id;
  struct Case {
    std::string query;
    int status;
  };
  // 2025 has 365 days, so the first range covers 366 dates counting both ends and is accepted; one
  // day more is refused. Limits of 0 and 1001, a limit that is no number and a malformed cursor
  // are refused as well.
  for (const auto& c : std::vector<Case>{{"&startDate=2025-01-01&endDate=2026-01-01", 200},
                                         {"&startDate=2025-01-01&endDate=2026-01-02", 400},
                                         {"&limit=0", 400},
                                         {"&limit=1001", 400},
                                         {"&limit=two", 400},
                                         {"&cursor=yesterday", 400}})
    EXPECT_EQ(v.staff.get(base + c.query).status, c.status) << c.query;

  std::vector<std::string> seen;
  std::string cursor;
  // Seven orders at three a page come as 3, 3 and 1, and the third page has no cursor. The cap of
  // ten rounds stops a listing whose cursor never ends.
  for (int page = 0; page < 10; ++page) {
    auto r = v.staff.get(base + "&limit=3" + (cursor.empty() ? "" : "&cursor=" + query_escape(cursor)));
    ASSERT_EQ(r.status, 200) << r.raw;
    // With a limit the answer is an object holding "orders" and "nextCursor", not the bare array
    // of the undated listing.
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    for (const auto& o : r.body["orders"]) seen.push_back(o["id"]);
    if (r.body["nextCursor"].is_null()) break;
    cursor = r.body["nextCursor"];
  }
  // Comparing the full sequence catches an order repeated or skipped between pages as well as a
  // wrong sort.
  std::vector<std::string> newest_first(placed.rbegin(), placed.rend());
  EXPECT_EQ(seen, newest_first);
}

TEST_F(Listings, AnalyticsCountsMatchTheirListsAndTheHistoryPagesThroughThePeriod) {
  auto v = make_venue(super(), "Counted Corner");
  for (int i = 0; i < 60; ++i) order(v, v.table_ids[static_cast<size_t>(i % 2)]);
  order(v, v.table_ids[0], true);  // 61 orders today, one still open

  auto summary = v.staff.get("/restaurants/" + v.id + "/analytics");
  ASSERT_EQ(summary.status, 200);
  // The summary lists all 61 orders of today, while the detailed history below is cut into pages
  // of 50.
  EXPECT_EQ(summary.body["todayOrders"], summary.body["recentOrders"].size());
  EXPECT_EQ(summary.body["todayOrders"], 61);
  EXPECT_EQ(summary.body["todayCompletedOrders"], 60);
  EXPECT_EQ(summary.body["todayOpenOrders"], 1);

  const std::string detailed = "/restaurants/" + v.id + "/analytics/detailed?timeframe=7days";
  auto first = v.admin.get(detailed);
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["recentOrders"].size(), 50u);
  ASSERT_TRUE(first.body["nextCursor"].is_string());
  auto more = v.admin.get(detailed + "&cursor=" + query_escape(first.body["nextCursor"]));
  ASSERT_EQ(more.status, 200) << more.raw;
  // 61 orders less the 50 of the first page leave 11; the open order is part of the history too.
  EXPECT_EQ(more.body["recentOrders"].size(), 11u);
  EXPECT_TRUE(more.body["nextCursor"].is_null());
  auto ids = ids_of(first.body["recentOrders"]);
  // insert reports false for an id already present, which would mean that the two pages overlap.
  for (const auto& id : ids_of(more.body["recentOrders"])) EXPECT_TRUE(ids.insert(id).second) << "twice: " << id;
  EXPECT_EQ(ids.size(), 61u);
}

}  // namespace
}  // namespace zk::test

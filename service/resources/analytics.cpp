// Analytics in the restaurants' local time. Revenue is the sum of finalAmount of COMPLETED orders; order counts
// count COMPLETED orders (sales); newCustomers counts completed bills (one bill, one party served: the service
// keeps no customer records); activeTables counts the tables occupied now. Day and month series read the daily
// sales rows; today's hourly series reads today's orders.
#include <algorithm>
#include <cmath>
#include <map>

#include "service/auth/policy.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/modules.h"
#include "service/resources/views.h"

namespace zk::service::analytics {

using db::v;
namespace in = input;

namespace {

// Today's list holds the whole day (staff print bills from it) up to a page of 1000; longer periods come 50 at a
// time, newest first, and `nextCursor` asks for the next page ("Load more").
constexpr size_t kTodayOrders = 1000;
constexpr size_t kRecentOrders = 50;
// Counts both end days, and so bounds how many salesData rows one custom request can build.
constexpr std::int64_t kMaxCustomDays = 400;
// A restaurant's active users signed in within this many days.
constexpr std::int64_t kActiveUserDays = 30;

// Both sums start at zero, so DaySales{} can stand in for a day that has no daily_sales row.
struct DaySales {
  std::int64_t orders = 0;
  double revenue = 0;
};

// Keyed by local day number, with both ends included. Days without a row are absent from the map,
// so a caller that needs an unbroken series fills the gaps itself, as detailed and the explorer
// route do.
std::map<std::int64_t, DaySales> daily(db::Connection& c, const std::string& rid, std::int64_t first,
                                       std::int64_t last) {
  std::map<std::int64_t, DaySales> out;
  for (const auto& r : c.query("SELECT day, orders, revenue FROM daily_sales WHERE restaurant_id = $1 AND day >= $2 "
                               "AND day <= $3",
                               {v(rid), v(first), v(last)}))
    out[r.i64(0)] = {r.i64(1), r.f64(2)};
  return out;
}

// Adds up revenue per category over the days first to last and gives each its percentage of the
// listed total, largest first. Categories with 300 and 100 get the values 75 and 25.
json category_shares(db::Connection& c, const std::string& rid, std::int64_t first, std::int64_t last) {
  std::vector<std::pair<std::string, double>> cats;
  double total = 0;
  for (const auto& r : c.query("SELECT category, SUM(revenue) FROM daily_category_sales WHERE restaurant_id = $1 "
                               "AND day >= $2 AND day <= $3 GROUP BY category",
                               {v(rid), v(first), v(last)})) {
    double revenue = r.f64(1);
    // Drops categories with no revenue, and the tiny remainders that floating-point sums can
    // leave. It also means total is above zero whenever cats has an entry, so the division below
    // never meets a zero.
    if (revenue <= 1e-9) continue;
    cats.emplace_back(r.text(0), revenue);
    total += revenue;
  }
  std::sort(cats.begin(), cats.end(), [](auto& a, auto& b) { return a.second > b.second; });
  json out = json::array();
  // Scaling by 10000 and dividing by 100 leaves two decimals: a third gives 3333 after rounding,
  // then 33.33. Each share is rounded by itself, so three equal categories add up to 99.99 rather
  // than 100.
  for (const auto& [name, revenue] : cats)
    out.push_back({{"name", name}, {"value", std::round(revenue / total * 10000.0) / 100.0}, {"revenue", revenue}});
  return out;
}

struct RecentOrders {
  json orders;
  json next_cursor;  // null when the list is complete
};

// Orders of [from, to) of every status, newest first, a page at a time.
RecentOrders recent_orders(db::Connection& c, const std::string& rid, std::int64_t from, std::int64_t to,
                           bool with_time, const std::optional<views::OrderCursor>& after, size_t limit) {
  auto page = views::page_orders(c, rid, from, to, std::nullopt, after, limit);
  json out = views::orders_json(c, rid, page.rows);
  // Repeats createdAt under a second name. The plain analytics route asks for this; the detailed
  // one does not.
  if (with_time)
    for (auto& o : out) o["time"] = o["createdAt"];
  return {std::move(out), page.next_cursor ? json(*page.next_cursor) : json(nullptr)};
}

// The upper bound is exclusive, so an order created exactly at midnight belongs to the day that
// starts then and is not counted twice.
std::int64_t count_orders(db::Connection& c, const std::string& rid, std::int64_t from, std::int64_t to) {
  return c
      .query("SELECT COUNT(*) FROM orders WHERE restaurant_id = $1 AND created_at >= $2 AND created_at < $3",
             {v(rid), v(from), v(to)})[0]
      .i64(0);
}

// The page of the order history a request asks for: `limit` (1 to 1000) and `cursor` from a previous answer.
std::pair<std::optional<views::OrderCursor>, size_t> page_request(const ApiRequest& req, size_t default_limit) {
  size_t limit = default_limit;
  if (auto l = in::optional_query(req, "limit")) {
    auto n = in::parse_decimal(*l);
    // The range tests come first, so the cast to long sees just values from 1 to 1000. A limit of
    // 2.5 is cut to 2, no longer matches and is refused.
    if (!n || *n < 1 || *n > 1000 || *n != static_cast<double>(static_cast<long>(*n)))
      throw bad_request("limit must be a whole number from 1 to 1000");
    limit = static_cast<size_t>(*n);
  }
  std::optional<views::OrderCursor> after;
  if (auto cursor = in::optional_query(req, "cursor")) {
    after = views::parse_cursor(*cursor);
    // A cursor that cannot be parsed is refused rather than ignored; otherwise the client would
    // get the first page again and take it for the next one.
    if (!after) throw bad_request("cursor must be one this service gave");
  }
  return {after, limit};
}

std::int64_t occupied_tables(db::Connection& c, const std::string& rid) {
  return c.query("SELECT COUNT(*) FROM dining_tables WHERE restaurant_id = $1 AND status = 'OCCUPIED'", {v(rid)})[0]
      .i64(0);
}

// Leaves out the year, so in a custom range of more than a year two rows can carry the same label.
// The date field beside it tells them apart.
std::string day_label(std::int64_t day) {
  auto d = civil_from_days(day);
  return std::to_string(d.day) + " " + month_abbrev(d.month);
}

// The routes call this before their other queries, so an unknown id answers 404 instead of a page
// of zeros.
void require_restaurant(db::Connection& c, const std::string& rid) {
  if (c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) throw not_found("Restaurant not found");
}

// Each timeframe branch settles first and last and fills sales, orders and revenue. What follows
// the branches (previous period, categories, recent orders) depends on the timeframe just through
// those two days, apart from the default page size. It runs inside the caller's read transaction,
// and an empty limit means that default.
json detailed(AppContext& app, db::Connection& c, const std::string& rid, const std::string& timeframe,
              const std::optional<std::string>& start, const std::optional<std::string>& end,
              const std::optional<views::OrderCursor>& after, std::optional<size_t> limit) {
  const int off = app.settings.utc_offset_minutes;
  // Days are handled as whole numbers in local time, which makes ranges plain arithmetic;
  // local_day_start turns a day number back into the millisecond time that orders are compared
  // with.
  const std::int64_t today = local_day(now_ms(), off);
  const CivilDate now_date = civil_from_days(today);
  // The today branch keeps both values. 7days, 30days and month move first alone, so those ranges
  // end today.
  std::int64_t first = today, last = today;
  json sales = json::array();
  std::int64_t orders = 0;
  double revenue = 0;

  if (timeframe == "today") {
    const std::int64_t from = local_day_start(today, off);
    std::vector<double> hours(24, 0.0);
    std::vector<std::int64_t> hour_orders(24, 0);
    for (const auto& r : c.query("SELECT created_at, final_amount FROM orders WHERE restaurant_id = $1 "
                                 "AND created_at >= $2 AND created_at < $3 AND status = 'COMPLETED'",
                                 {v(rid), v(from), v(from + kMsPerDay)})) {
      // The query bounds keep the difference at zero or more and below one day, so h is 0 to 23
      // and fits both vectors. An order placed at 13:45 local time is 13.75 hours in and falls
      // into slot 13.
      auto h = static_cast<size_t>((r.i64(0) - from) / kMsPerHour);
      hours[h] += r.f64(1);
      hour_orders[h] += 1;
      revenue += r.f64(1);
      ++orders;
    }
    for (size_t h = 0; h < 24; ++h) {
      char label[8];
      std::snprintf(label, sizeof label, "%02zu:00", h);
      sales.push_back({{"name", label}, {"total", hours[h]}, {"orders", hour_orders[h]}});
    }
  } else if (timeframe == "year") {
    first = days_from_civil({now_date.year, 1, 1});
    // The range runs to 31 December even though the year is still going on, so the answer has
    // twelve months, with zeros for those that have no rows.
    last = days_from_civil({now_date.year, 12, 31});
    std::vector<DaySales> months(12);
    for (const auto& [day, s] : daily(c, rid, first, last)) {
      // Months count from 1, vector slots from 0: January goes to slot 0 and December to slot 11.
      auto& m = months[civil_from_days(day).month - 1];
      m.orders += s.orders;
      m.revenue += s.revenue;
    }
    for (unsigned m = 1; m <= 12; ++m) {
      const auto& s = months[m - 1];
      sales.push_back({{"name", month_abbrev(m)}, {"total", s.revenue}, {"orders", s.orders}});
      revenue += s.revenue;
      orders += s.orders;
    }
  } else {
    if (timeframe == "7days") {
      // Today is one of the seven days, hence minus 6: on the 10th the range is the 4th to the
      // 10th.
      first = today - 6;
    } else if (timeframe == "30days") {
      first = today - 29;
    } else if (timeframe == "month") {
      first = days_from_civil({now_date.year, now_date.month, 1});
    } else if (timeframe == "custom") {
      if (!start || !end) throw bad_request("startDate and endDate are required for a custom range");
      // Just the first ten characters are read, so 2024-03-05T18:30 counts as 2024-03-05. Text
      // shorter than that is passed on whole and left to parse_date to judge.
      auto s = parse_date(start->substr(0, 10)), e = parse_date(end->substr(0, 10));
      if (!s || !e) throw bad_request("startDate and endDate must be dates YYYY-MM-DD");
      first = days_from_civil(*s);
      last = days_from_civil(*e);
      if (last < first) throw bad_request("endDate must not be before startDate");
      // Both ends count, so a range from one day to the same day has length 1. Checking the order
      // of the dates first means this length is at least 1 here.
      if (last - first + 1 > kMaxCustomDays) throw bad_request("A custom range covers at most 400 days");
    } else {
      throw bad_request("timeframe must be one of today, 7days, 30days, month, year, custom");
    }
    // One query fetches the whole range, then the loop visits each day of it. Days missing from
    // the map become zero rows, so a chart gets exactly last - first + 1 points without gaps.
    auto days = daily(c, rid, first, last);
    for (std::int64_t d = first; d <= last; ++d) {
      auto it = days.find(d);
      DaySales s = it == days.end() ? DaySales{} : it->second;
      sales.push_back({{"name", day_label(d)},
                       {"date", format_date(civil_from_days(d))},
                       {"total", s.revenue},
                       {"orders", s.orders}});
      revenue += s.revenue;
      orders += s.orders;
    }
  }

  // The period of the same length just before, for growth figures: it is over, so the daily rows hold it whole.
  const std::int64_t length = last - first + 1;
  DaySales previous;
  // With month on 10 March 2025, first is 1 March and length is 10, so the rows read are those of
  // 19 to 28 February. Ending at first - 1 keeps the two periods from sharing a day.
  for (const auto& [day, s] : daily(c, rid, first - length, first - 1)) {
    previous.orders += s.orders;
    previous.revenue += s.revenue;
  }
  // orders is used for both totalOrders and newCustomers, following the definition at the top. The
  // average is set to 0 without orders, since 0 / 0 would give NaN.
  json overview{{"totalRevenue", revenue},
                {"totalOrders", orders},
                {"newCustomers", orders},
                {"avgOrderValue", orders > 0 ? revenue / static_cast<double>(orders) : 0.0},
                {"activeTables", occupied_tables(c, rid)}};
  // The start of the day after last is the exclusive end, which brings in the whole of the last
  // day. The list holds orders of every status, so it can be longer than totalOrders, which counts
  // completed ones.
  const std::int64_t from = local_day_start(first, off), to = local_day_start(last + 1, off);
  auto recent = recent_orders(c, rid, from, to, false, after,
                              limit.value_or(timeframe == "today" ? kTodayOrders : kRecentOrders));
  return json{{"timeframe", timeframe},
              {"startDate", format_date(civil_from_days(first))},
              {"endDate", format_date(civil_from_days(last))},
              {"overview", overview},
              {"previousPeriod",
               {{"startDate", format_date(civil_from_days(first - length))},
                {"endDate", format_date(civil_from_days(first - 1))},
                {"totalRevenue", previous.revenue},
                {"totalOrders", previous.orders}}},
              {"activeTables", overview["activeTables"]},
              {"salesData", sales},
              {"categoryData", category_shares(c, rid, first, last)},
              {"recentOrders", std::move(recent.orders)},
              {"nextCursor", std::move(recent.next_cursor)}};
}

}  // namespace

using access::Rule;
using access::Scope;

// Each handler reads inside a single read_tx and fills an outer out variable from the callback.
// Parameters handled before that call are refused without a transaction being opened.
void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);

  routes.add("GET", "/restaurants/:id/analytics", {Rule::member, Scope::path()}, [&app](ApiRequest& req) {
    const std::string rid = req.restaurant_id;
    const int off = app.settings.utc_offset_minutes;
    // One clock reading gives both bounds, and the queries below share them, so a request that
    // runs across midnight still describes a single day.
    const std::int64_t from = local_day_start(local_day(now_ms(), off), off), to = from + kMsPerDay;
    const auto page = page_request(req, kTodayOrders);
    const auto& after = page.first;
    const size_t limit = page.second;
    json out;
    db::read_tx(app.db, [&](db::Connection& c) {
      require_restaurant(c, rid);
      auto sums = c.query(
          "SELECT COUNT(*), SUM(final_amount) FROM orders WHERE restaurant_id = $1 "
          "AND created_at >= $2 AND created_at < $3 AND status = 'COMPLETED'",
          {v(rid), v(from), v(to)});
      auto tables = c.query("SELECT COUNT(*) FROM dining_tables WHERE restaurant_id = $1", {v(rid)});
      // Counts orders of every status, whereas sums holds completed ones; todayOpenOrders below is
      // the difference. With 12 orders today of which 9 are completed, it is 3.
      const std::int64_t all_today = count_orders(c, rid, from, to);
      auto recent = recent_orders(c, rid, from, to, true, after, limit);
      // todayOrders counts what recentOrders lists: every order created today, open or paid.
      out = json{{"todayRevenue", sums[0].f64(1)},           {"todayOrders", all_today},
                 {"todayCompletedOrders", sums[0].i64(0)},   {"todayOpenOrders", all_today - sums[0].i64(0)},
                 {"totalTables", tables[0].i64(0)},          {"activeTables", occupied_tables(c, rid)},
                 {"recentOrders", std::move(recent.orders)}, {"nextCursor", std::move(recent.next_cursor)}};
    });
    return ApiResponse::ok(std::move(out));
  });

  // Staff members see today's figures only.
  routes.add("GET", "/restaurants/:id/analytics/detailed", {Rule::member, Scope::path()}, [&app](ApiRequest& req) {
    const std::string rid = req.restaurant_id;
    const auto& p = req.caller();
    auto timeframe = in::optional_query(req, "timeframe").value_or("today");
    // A missing timeframe has already become today, so staff who send none get through. The test
    // comes before the transaction, so a refused caller causes no analytics query here.
    if (p.is_staff() && timeframe != "today") throw forbidden("Staff members may see today's analytics only");
    // Zero stands for "no limit given": page_request refuses a limit below 1, so a 0 can come just
    // from this default. It becomes nullopt, and detailed then picks 1000 orders for today or 50
    // for the other timeframes.
    const auto page = page_request(req, 0);
    const auto& after = page.first;
    const std::optional<size_t> explicit_limit = page.second ? std::optional<size_t>(page.second) : std::nullopt;
    json out;
    db::read_tx(app.db, [&](db::Connection& c) {
      require_restaurant(c, rid);
      out = detailed(app, c, rid, timeframe, in::optional_query(req, "startDate"), in::optional_query(req, "endDate"),
                     after, explicit_limit);
    });
    return ApiResponse::ok(std::move(out));
  });

  routes.add("GET", "/restaurants/:id/explorer", {Rule::super}, [&app](ApiRequest& req) {
    const std::string rid = req.param("id");
    const int off = app.settings.utc_offset_minutes;
    const std::int64_t today = local_day(now_ms(), off);
    const CivilDate now_date = civil_from_days(today);
    json out;
    db::read_tx(app.db, [&](db::Connection& c) {
      require_restaurant(c, rid);
      // The current month lies within the current year, so this one read serves the calendar, the
      // monthly series and the yearly totals.
      auto year = daily(c, rid, days_from_civil({now_date.year, 1, 1}), days_from_civil({now_date.year, 12, 31}));
      json calendar = json::array();
      const std::int64_t month_first = days_from_civil({now_date.year, now_date.month, 1});
      for (unsigned d = 0; d < days_in_month(now_date.year, now_date.month); ++d) {
        // d starts at 0, so month_first + d is the day number of the 1st on the first pass, while
        // the answer shows d + 1.
        auto it = year.find(month_first + d);
        DaySales s = it == year.end() ? DaySales{} : it->second;
        calendar.push_back({{"day", d + 1},
                            {"date", format_date(civil_from_days(month_first + d))},
                            {"revenue", s.revenue},
                            {"orders", s.orders}});
      }
      std::vector<DaySales> months(12);
      DaySales total;
      // Goes over the days that have rows; months without one keep the zeros they were created
      // with and are still listed below.
      for (const auto& [day, s] : year) {
        auto& m = months[civil_from_days(day).month - 1];
        m.orders += s.orders;
        m.revenue += s.revenue;
        total.orders += s.orders;
        total.revenue += s.revenue;
      }
      json yearly = json::array();
      for (unsigned m = 1; m <= 12; ++m)
        yearly.push_back(
            {{"name", month_abbrev(m)}, {"total", months[m - 1].revenue}, {"orders", months[m - 1].orders}});
      // Counts back 30 times 24 hours from this moment, not from a local midnight. A user whose
      // last_signed_in_at is null fails the comparison and is not counted.
      const auto active_users =
          c.query("SELECT COUNT(*) FROM users WHERE restaurant_id = $1 AND last_signed_in_at >= $2",
                  {v(rid), v(now_ms() - kActiveUserDays * kMsPerDay)})[0]
              .i64(0);
      out = json{{"calendarData", calendar},
                 {"yearlyData", yearly},
                 {"stats",
                  {{"totalRevenue", total.revenue},
                   {"totalOrders", total.orders},
                   {"year", now_date.year},
                   {"activeUsers", active_users}}}};
    });
    return ApiResponse::ok(std::move(out));
  });

  routes.add("GET", "/restaurants/analytics/global", {Rule::super}, [&app](ApiRequest&) {
    const int off = app.settings.utc_offset_minutes;
    const std::int64_t today = local_day(now_ms(), off);
    const CivilDate now_date = civil_from_days(today);
    const std::int64_t first = days_from_civil({now_date.year, now_date.month, 1});
    // The first day counts too, hence minus 1: in a 31-day month last is first + 30.
    const std::int64_t last = first + days_in_month(now_date.year, now_date.month) - 1;
    json out;
    db::read_tx(app.db, [&](db::Connection& c) {
      json breakdown = json::array();
      double revenue = 0;
      std::int64_t orders = 0;
      // The day bounds sit in the join condition, not in a WHERE clause, because there they would
      // remove restaurants without sales this month. Such a restaurant keeps one joined row of
      // nulls, which COALESCE turns into 0 orders and 0 revenue. created_at is grouped on because
      // the ordering uses it.
      for (const auto& r :
           c.query("SELECT r.id, r.name, COALESCE(SUM(s.orders), 0), COALESCE(SUM(s.revenue), 0) FROM restaurants r "
                   "LEFT JOIN daily_sales s ON s.restaurant_id = r.id AND s.day >= $1 AND s.day <= $2 "
                   "GROUP BY r.id, r.name, r.created_at ORDER BY r.created_at, r.id",
                   {v(first), v(last)})) {
        breakdown.push_back(
            {{"id", r.text(0)}, {"name", r.text(1)}, {"totalRevenue", r.f64(3)}, {"orderCount", r.i64(2)}});
        revenue += r.f64(3);
        orders += r.i64(2);
      }
      // The month so far against the same number of days just before it.
      const std::int64_t elapsed = today - first + 1;
      auto before = c.query(
          "SELECT COALESCE(SUM(orders), 0), COALESCE(SUM(revenue), 0) FROM daily_sales WHERE day >= $1 AND day <= $2",
          {v(first - elapsed), v(first - 1)});
      out = json{{"overview", {{"totalRevenue", revenue}, {"totalOrders", orders}}},
                 {"previousPeriod",
                  {{"startDate", format_date(civil_from_days(first - elapsed))},
                   {"endDate", format_date(civil_from_days(first - 1))},
                   {"totalRevenue", before[0].f64(1)},
                   {"totalOrders", before[0].i64(0)}}},
                 {"restaurantBreakdown", breakdown},
                 {"month", month_abbrev(now_date.month)},
                 {"year", now_date.year}};
    });
    return ApiResponse::ok(std::move(out));
  });
}

}  // namespace zk::service::analytics

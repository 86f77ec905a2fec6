/*
 * Keeps running totals of completed orders in two tables, one row per restaurant and day and one
 * per restaurant, day and category. Single sales are added or taken back through the same upserts
 * with a signed amount, a purge drops whole days, and a rebuild recomputes both tables from the
 * orders. Days are local, so the offset they were computed with is kept in service_meta, and a
 * different offset triggers the rebuild. Only rebuild_if_needed opens a transaction; the other
 * functions work on the caller's connection.
 */
#include "service/resources/sales_ledger.h"

#include <map>

#include "service/core/time_util.h"

namespace zk::service::ledger {

using db::v;

void record_sale(db::Connection& c, const std::string& rid, const std::string& order_id, int sign, int offset) {
  auto orders =
      c.query("SELECT created_at, total_amount, final_amount FROM orders WHERE restaurant_id = $1 AND id = $2",
              {v(rid), v(order_id)});
  // An order that cannot be found leaves the ledger unchanged and raises no error.
  if (orders.empty()) return;
  std::int64_t day = local_day(orders[0].i64(0), offset);
  double subtotal = orders[0].f64(1), final_amount = orders[0].f64(2);
  // The sign turns one statement into both directions: taking back an order of 200 adds -1 to the
  // count and -200 to the revenue.
  c.execute(
      "INSERT INTO daily_sales (restaurant_id, day, orders, revenue) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (restaurant_id, day) DO UPDATE SET orders = daily_sales.orders + excluded.orders, "
      "revenue = daily_sales.revenue + excluded.revenue",
      {v(rid), v(day), v(static_cast<std::int64_t>(sign)), v(sign * final_amount)});
  // Each line's share of the order's revenue, in proportion to its amount.
  std::map<std::string, double> by_category;
  // Spreads discounts and other adjustments over the lines: with a subtotal of 400 and a final
  // amount of 360, a line of 2 x 100 counts as 200 * 360 / 400 = 180. A zero subtotal would divide
  // by zero, so such an order counts for the day but for no category.
  if (subtotal > 0) {
    for (const auto& line : c.query("SELECT category_name, price, quantity FROM order_items "
                                    "WHERE restaurant_id = $1 AND order_id = $2",
                                    {v(rid), v(order_id)}))
      by_category[line.text(0)] += line.f64(1) * static_cast<double>(line.i64(2)) * final_amount / subtotal;
  }
  for (const auto& [category, revenue] : by_category) {
    c.execute(
        "INSERT INTO daily_category_sales (restaurant_id, day, category, revenue) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (restaurant_id, day, category) DO UPDATE SET "
        "revenue = daily_category_sales.revenue + excluded.revenue",
        {v(rid), v(day), v(category), v(sign * revenue)});
  }
  if (sign < 0) {
    // When the day's last order is taken back, its rows are removed, because adding and
    // subtracting doubles can leave tiny remainders in the revenue.
    auto gone =
        c.execute("DELETE FROM daily_sales WHERE restaurant_id = $1 AND day = $2 AND orders <= 0", {v(rid), v(day)});
    if (gone > 0) c.execute("DELETE FROM daily_category_sales WHERE restaurant_id = $1 AND day = $2", {v(rid), v(day)});
  }
}

void forget_days(db::Connection& c, const std::string& rid, std::int64_t first_day, std::int64_t last_day) {
  c.execute("DELETE FROM daily_sales WHERE restaurant_id = $1 AND day >= $2 AND day <= $3",
            {v(rid), v(first_day), v(last_day)});
  c.execute("DELETE FROM daily_category_sales WHERE restaurant_id = $1 AND day >= $2 AND day <= $3",
            {v(rid), v(first_day), v(last_day)});
}

void rebuild(db::Connection& c, int offset) {
  // Minutes to milliseconds: 330 becomes 19800000. Dividing the shifted time by 86400000 must give
  // the same day number as local_day in record_sale, or later sales would land in other rows.
  const std::int64_t shift = offset * 60000LL;
  c.execute("DELETE FROM daily_sales");
  c.execute("DELETE FROM daily_category_sales");
  c.execute(
      "INSERT INTO daily_sales (restaurant_id, day, orders, revenue) "
      "SELECT restaurant_id, (created_at + $1) / 86400000, COUNT(*), SUM(final_amount) FROM orders "
      "WHERE status = 'COMPLETED' GROUP BY restaurant_id, (created_at + $1) / 86400000",
      {v(shift)});
  // Uses the same proportional share as record_sale and likewise skips orders whose total is not
  // above zero.
  c.execute(
      "INSERT INTO daily_category_sales (restaurant_id, day, category, revenue) "
      "SELECT o.restaurant_id, (o.created_at + $1) / 86400000, i.category_name, "
      "SUM(i.price * i.quantity * o.final_amount / o.total_amount) FROM orders o "
      "JOIN order_items i ON i.restaurant_id = o.restaurant_id AND i.order_id = o.id "
      "WHERE o.status = 'COMPLETED' AND o.total_amount > 0 "
      "GROUP BY o.restaurant_id, (o.created_at + $1) / 86400000, i.category_name",
      {v(shift)});
  // Replaced in the same transaction as the rows, so the marker matches the offset they were built
  // with.
  c.execute("DELETE FROM service_meta WHERE key = 'sales_offset_minutes'");
  c.execute("INSERT INTO service_meta (key, value) VALUES ('sales_offset_minutes', $1)", {v(std::to_string(offset))});
}

void rebuild_if_needed(db::Database& db, int offset) {
  db::write_tx(db, [&](db::Connection& c) {
    // Instances starting together on one PostgreSQL database check and rebuild one after the other; the lock
    // ends with the transaction. (SQLite's writer is one already.)
    constexpr std::int64_t kLedgerLockKey = 0x7a6b6c6564676572;  // "zkledger"
    if (c.backend() == db::Backend::postgres) c.query("SELECT pg_advisory_xact_lock($1)", {v(kLedgerLockKey)});
    auto rows = c.query("SELECT value FROM service_meta WHERE key = 'sales_offset_minutes'");
    // A missing marker counts as a mismatch, so the first run builds the ledger.
    if (!rows.empty() && rows[0].text(0) == std::to_string(offset)) return;
    rebuild(c, offset);
  });
}

}  // namespace zk::service::ledger

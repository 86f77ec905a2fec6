#include "service/resources/orders.h"

#include <map>

#include "service/auth/access.h"
#include "service/auth/passwords.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/sales_ledger.h"
#include "service/resources/views.h"

namespace zk::service::orders {

using db::v;
namespace in = input;

namespace {

struct MenuSnapshot {
  std::string name, image, category_id, category_name;
  double price;
};

const char* kTableLock = "UPDATE dining_tables SET updated_at = updated_at WHERE restaurant_id = $1 AND id = $2";

// Frees a table when the given order is the one sitting on it.
void free_table(db::Connection& c, const std::string& rid, const std::string& table_id, const std::string& order_id,
                std::int64_t now) {
  c.execute(
      "UPDATE dining_tables SET status = 'EMPTY', current_order_id = NULL, updated_at = $4 "
      "WHERE restaurant_id = $1 AND id = $2 AND (current_order_id = $3 OR current_order_id IS NULL)",
      {v(rid), v(table_id), v(order_id), v(now)});
}

std::vector<LineInput> parse_lines(const json& body) {
  if (!in::has(body, "items") || !body.at("items").is_array()) throw bad_request("items must be an array");
  const auto& items = body.at("items");
  if (items.empty()) throw bad_request("items must not be empty");
  if (items.size() > 500) throw bad_request("An order holds at most 500 lines");
  std::vector<LineInput> out;
  for (const auto& it : items) {
    if (!it.is_object()) throw bad_request("Each item must be an object");
    LineInput l;
    auto id = in::optional_id(it, "menuItemId");
    if (!id) throw bad_request("Each item needs a menuItemId");
    l.menu_item_id = *id;
    auto q = in::optional_integer(it, "quantity");
    l.quantity = q.value_or(1);
    if (l.quantity < 1 || l.quantity > 100000) throw bad_request("quantity must be a whole number from 1");
    l.price = in::optional_number(it, "price");
    if (l.price && (*l.price < 0 || *l.price > 1e9)) throw bad_request("price must not be negative");
    out.push_back(std::move(l));
  }
  return out;
}

db::Row order_row_for_caller(db::Connection& c, const ApiRequest& req) {
  auto row = views::load_order_row(c, req.param("id"));
  access::require_member(req.caller(), row.text(1));
  return row;
}

// Order range of a query date pair: each date covers its UTC day and its local day, whichever reaches further,
// because clients write local moments as UTC dates.
std::pair<std::int64_t, std::int64_t> query_range(const std::optional<std::string>& start,
                                                  const std::optional<std::string>& end, int offset) {
  std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = std::numeric_limits<std::int64_t>::max();
  if (start) {
    auto d = parse_date(start->substr(0, 10));
    if (!d) throw bad_request("startDate must be a date YYYY-MM-DD");
    std::int64_t day = days_from_civil(*d);
    from = std::min(day * kMsPerDay, local_day_start(day, offset));
  }
  if (end) {
    auto d = parse_date(end->substr(0, 10));
    if (!d) throw bad_request("endDate must be a date YYYY-MM-DD");
    std::int64_t day = days_from_civil(*d) + 1;
    to = std::max(day * kMsPerDay, local_day_start(day, offset));
  }
  if (from >= to) throw bad_request("endDate must not be before startDate");
  return {from, to};
}

}  // namespace

PlaceResult place(AppContext& app, const PlaceInput& input) {
  const std::string& rid = input.restaurant_id;
  // Look-ups that need no lock run before the write transaction, on this worker's own connection, so that the
  // single SQLite writer spends its time on writes only.
  auto& rc = app.db.conn();
  auto restaurant = rc.query("SELECT gst_percentage FROM restaurants WHERE id = $1", {v(rid)});
  if (restaurant.empty()) throw not_found("Restaurant not found");
  const double gst = effective_gst_rate(restaurant[0].opt_f64(0));
  std::vector<MenuSnapshot> menu;
  std::vector<PricedLine> priced;
  for (const auto& l : input.items) {
    auto rows = rc.query(
        "SELECT m.name, m.image, m.category_id, c.name, m.price FROM menu_items m "
        "JOIN categories c ON c.restaurant_id = m.restaurant_id AND c.id = m.category_id "
        "WHERE m.restaurant_id = $1 AND m.id = $2",
        {v(rid), v(l.menu_item_id)});
    if (rows.empty()) throw bad_request("Menu item not found: " + l.menu_item_id);
    MenuSnapshot snap{rows[0].text(0), rows[0].text(1), rows[0].text(2), rows[0].text(3), rows[0].f64(4)};
    priced.push_back({l.price.value_or(snap.price), l.quantity});
    menu.push_back(std::move(snap));
  }
  // An unknown or inactive coupon is left off rather than refusing the order.
  std::optional<std::string> coupon;
  double discount = 0;
  if (input.coupon_code) {
    auto code = normalize_coupon_code(*input.coupon_code);
    if (!code.empty()) {
      auto rows = rc.query(
          "SELECT code, discount_percentage FROM coupons WHERE restaurant_id = $1 AND code = $2 AND is_active = 1",
          {v(rid), v(code)});
      if (!rows.empty()) {
        coupon = rows[0].text(0);
        discount = rows[0].f64(1);
      }
    }
  }
  const OrderTotals totals = price_order(priced, discount, gst);

  PlaceResult result{"", false};
  db::write_tx(
      app.db,
      [&](db::Connection& c) {
        result.created = false;  // the transaction may run again after a conflict
        const std::int64_t now = input.created_at.value_or(now_ms());
        // Locks the table row (PostgreSQL) and reads its label.
        auto table = c.query(
            "UPDATE dining_tables SET updated_at = updated_at WHERE restaurant_id = $1 AND id = $2 RETURNING number",
            {v(rid), v(input.table_id)});
        if (table.empty()) throw not_found("Table not found");
        const std::string table_number = table[0].text(0);
        if (input.id && !c.query("SELECT 1 FROM orders WHERE id = $1", {v(*input.id)}).empty())
          throw conflict("duplicate: an order with this id already exists");

        auto pending = c.query(
            "SELECT id FROM orders WHERE restaurant_id = $1 AND table_id = $2 AND status = 'PENDING'",
            {v(rid), v(input.table_id)});
        std::string order_id;
        std::map<std::string, std::int64_t> printed;  // menu item -> printed count still to hand out
        if (!pending.empty()) {
          order_id = pending[0].text(0);
          for (const auto& r : c.query("SELECT menu_item_id, kot_printed_quantity FROM order_items "
                                       "WHERE restaurant_id = $1 AND order_id = $2",
                                       {v(rid), v(order_id)}))
            printed[r.text(0)] += r.i64(1);
          c.execute("DELETE FROM order_items WHERE restaurant_id = $1 AND order_id = $2", {v(rid), v(order_id)});
          c.execute(
              "UPDATE orders SET coupon_code = $3, total_amount = $4, discount_amount = $5, tax_amount = $6, "
              "final_amount = $7, gst_percentage = $8, updated_at = $9 WHERE restaurant_id = $1 AND id = $2",
              {v(rid), v(order_id), v(coupon), v(totals.subtotal), v(totals.discount), v(totals.tax), v(totals.total),
               v(totals.gst_rate), v(now)});
        } else {
          order_id = input.id.value_or(new_uuid());
          auto bill = c.query(
              "UPDATE restaurants SET last_bill_number = last_bill_number + 1 WHERE id = $1 RETURNING last_bill_number",
              {v(rid)});
          if (bill.empty()) throw not_found("Restaurant not found");
          c.execute(
              "INSERT INTO orders (restaurant_id, id, table_id, table_number, status, coupon_code, total_amount, "
              "discount_amount, tax_amount, final_amount, gst_percentage, bill_number, payment_method, created_at, "
              "updated_at) VALUES ($1, $2, $3, $4, 'PENDING', $5, $6, $7, $8, $9, $10, $11, NULL, $12, $12)",
              {v(rid), v(order_id), v(input.table_id), v(table_number), v(coupon), v(totals.subtotal),
               v(totals.discount), v(totals.tax), v(totals.total), v(totals.gst_rate), v(bill[0].i64(0)), v(now)});
          result.created = true;
        }
        for (size_t i = 0; i < input.items.size(); ++i) {
          const auto& l = input.items[i];
          std::int64_t kept = 0;
          auto it = printed.find(l.menu_item_id);
          if (it != printed.end()) {
            kept = kept_printed_quantity(it->second, l.quantity);
            it->second -= kept;
          }
          c.execute(
              "INSERT INTO order_items (restaurant_id, id, order_id, position, menu_item_id, name, image, category_id, "
              "category_name, price, quantity, kot_printed_quantity) "
              "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
              {v(rid), v(new_uuid()), v(order_id), v(static_cast<std::int64_t>(i)), v(l.menu_item_id), v(menu[i].name),
               v(menu[i].image), v(menu[i].category_id), v(menu[i].category_name), v(priced[i].price),
               v(l.quantity), v(kept)});
        }
        c.execute(
            "UPDATE dining_tables SET status = 'OCCUPIED', current_order_id = $3, updated_at = $4 "
            "WHERE restaurant_id = $1 AND id = $2",
            {v(rid), v(input.table_id), v(order_id), v(now)});
        result.order_id = order_id;
      },
      /*retry_unique=*/true);
  return result;
}

void complete(AppContext& app, const std::string& order_id, const std::string& method,
              std::optional<std::int64_t> at) {
  db::write_tx(app.db, [&](db::Connection& c) {
    auto row = views::load_order_row(c, order_id);
    const std::string rid = row.text(1);
    const std::int64_t now = at.value_or(now_ms());
    auto changed = c.execute(
        "UPDATE orders SET status = 'COMPLETED', payment_method = $3, completed_at = $4, updated_at = $4 "
        "WHERE restaurant_id = $1 AND id = $2 AND status = 'PENDING'",
        {v(rid), v(order_id), v(method), v(now)});
    if (changed > 0) {
      free_table(c, rid, row.text(2), order_id, now);
      ledger::record_sale(c, rid, order_id, +1, app.settings.utc_offset_minutes);
    }
  });
}

namespace {
// The order as it stands after a change, read outside the write transaction (answers are built in parallel,
// not by the single SQLite writer).
ApiResponse order_answer(AppContext& app, const std::string& id, int status = 200) {
  std::string text;
  db::read_tx(app.db, [&](db::Connection& c) { text = views::order_json_text(c, id); });
  return ApiResponse{status, std::nullopt, std::move(text)};
}
}  // namespace

void register_routes(Router& router, AppContext& app) {
  router.add("GET", "/orders", Access::signed_in, [&app](ApiRequest& req) {
    auto rid = access::list_scope(req.caller(), in::optional_query(req, "restaurantId"));
    auto [from, to] = query_range(in::optional_query(req, "startDate"), in::optional_query(req, "endDate"),
                                  app.settings.utc_offset_minutes);
    auto status = in::optional_query(req, "status");
    if (status && *status != "PENDING" && *status != "COMPLETED")
      throw bad_request("status must be PENDING or COMPLETED");
    std::string out;
    db::read_tx(app.db, [&](db::Connection& c) {
      auto rows = c.query(std::string("SELECT ") + views::kOrderColumns +
                              " FROM orders o WHERE o.restaurant_id = $1 AND o.created_at >= $2 AND o.created_at < $3 "
                              "AND ($4 = '' OR o.status = $4) ORDER BY o.created_at DESC, o.bill_number DESC",
                          {v(rid), v(from), v(to), v(status.value_or(""))});
      out = views::orders_json_text(c, rid, rows);
    });
    return ApiResponse::ok_text(std::move(out));
  });

  router.add("GET", "/orders/:id", Access::signed_in, [&app](ApiRequest& req) {
    std::string text;
    db::read_tx(app.db, [&](db::Connection& c) {
      order_row_for_caller(c, req);
      text = views::order_json_text(c, req.param("id"));
    });
    return ApiResponse::ok_text(std::move(text));
  });

  router.add("POST", "/orders", Access::signed_in, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    PlaceInput input;
    input.id = in::optional_id(body, "id");
    input.restaurant_id = in::required_id(body, "restaurantId");
    input.table_id = in::required_id(body, "tableId");
    access::require_order_taker(req.caller(), input.restaurant_id);
    input.items = parse_lines(body);
    input.coupon_code = in::optional_text(body, "couponCode");
    auto r = place(app, input);
    return order_answer(app, r.order_id, r.created ? 201 : 200);
  });

  router.add("PATCH", "/orders/:id/status", Access::signed_in, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto status = in::required_text(body, "status");
    if (status != "PENDING" && status != "COMPLETED") throw bad_request("status must be PENDING or COMPLETED");
    std::string current;
    db::read_tx(app.db, [&](db::Connection& c) { current = order_row_for_caller(c, req).text(4); });
    if (status == "PENDING" && current != "PENDING") throw conflict("A completed order cannot be reopened");
    if (status != current) complete(app, req.param("id"), "CASH");
    return order_answer(app, req.param("id"));
  });

  router.add("POST", "/orders/:id/complete-payment", Access::signed_in, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto method = in::optional_text(body, "paymentMethod");
    if (!method) throw bad_request("paymentMethod is required");
    if (*method != "CASH" && *method != "UPI" && *method != "CARD")
      throw bad_request("paymentMethod must be CASH, UPI or CARD");
    db::read_tx(app.db, [&](db::Connection& c) { order_row_for_caller(c, req); });
    complete(app, req.param("id"), *method);
    return order_answer(app, req.param("id"));
  });

  router.add("POST", "/orders/:id/kot-printed", Access::signed_in, [&app](ApiRequest& req) {
    db::write_tx(app.db, [&](db::Connection& c) {
      auto row = order_row_for_caller(c, req);
      c.execute("UPDATE order_items SET kot_printed_quantity = quantity WHERE restaurant_id = $1 AND order_id = $2",
                {v(row.text(1)), v(row.text(0))});
    });
    return order_answer(app, req.param("id"));
  });

  router.add("POST", "/orders/:id/transfer", Access::signed_in, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto new_table = in::required_id(body, "newTableId");
    db::write_tx(app.db, [&](db::Connection& c) {
      auto row = order_row_for_caller(c, req);
      const std::string rid = row.text(1), order_id = row.text(0), old_table = row.text(2);
      // Lock both tables in a fixed order so two transfers cannot deadlock.
      auto first = std::min(old_table, new_table), second = std::max(old_table, new_table);
      c.execute(kTableLock, {v(rid), v(first)});
      if (c.execute(kTableLock, {v(rid), v(second)}) == 0 && second == new_table) throw not_found("Table not found");
      auto target = c.query("SELECT number, status FROM dining_tables WHERE restaurant_id = $1 AND id = $2",
                            {v(rid), v(new_table)});
      if (target.empty()) throw not_found("Table not found");
      if (row.text(4) != "PENDING") throw conflict("Only an open order can be transferred");
      if (new_table == old_table) throw conflict("The order is already on this table");
      bool busy = !c.query("SELECT 1 FROM orders WHERE restaurant_id = $1 AND table_id = $2 AND status = 'PENDING'",
                           {v(rid), v(new_table)})
                       .empty();
      if (target[0].text(1) != "EMPTY" || busy) throw conflict("The target table is not empty");
      const std::int64_t now = now_ms();
      c.execute("UPDATE orders SET table_id = $3, table_number = $4, updated_at = $5 WHERE restaurant_id = $1 AND id = $2",
                {v(rid), v(order_id), v(new_table), v(target[0].text(0)), v(now)});
      free_table(c, rid, old_table, order_id, now);
      c.execute(
          "UPDATE dining_tables SET status = 'OCCUPIED', current_order_id = $3, updated_at = $4 "
          "WHERE restaurant_id = $1 AND id = $2",
          {v(rid), v(new_table), v(order_id), v(now)});
    });
    return order_answer(app, req.param("id"));
  });

  router.add("DELETE", "/orders/:id", Access::signed_in, [&app](ApiRequest& req) {
    db::write_tx(app.db, [&](db::Connection& c) {
      auto row = order_row_for_caller(c, req);
      const std::string rid = row.text(1), order_id = row.text(0);
      access::require_manager(req.caller(), rid);
      if (row.text(4) == "COMPLETED") ledger::record_sale(c, rid, order_id, -1, app.settings.utc_offset_minutes);
      c.execute("DELETE FROM orders WHERE restaurant_id = $1 AND id = $2", {v(rid), v(order_id)});
      free_table(c, rid, row.text(2), order_id, now_ms());
    });
    return ApiResponse::no_content();
  });
}

}  // namespace zk::service::orders

// Dining tables: listed by every member of the restaurant; created, changed and deleted by its managers.
#include "common/text/ascii_text.h"
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/modules.h"
#include "service/resources/views.h"

namespace zk::service::tables {

using db::v;
namespace in = input;

namespace {

using views::TableRow;

// Finds the table by id alone, with no restaurant in the filter, so the handlers take the
// restaurant from the returned row. A missing id throws, so callers have no empty result to
// handle.
TableRow table_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(std::string("SELECT ") + TableRow::kColumns + " FROM dining_tables t WHERE t.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Table not found");
  return TableRow::from_row(rows[0]);
}

// Treats a missing and a blank "number" alike: an error when required, otherwise an empty string.
// A label that passes is not blank, so the empty string is free to mean "not given", and PATCH
// reads it as "keep the stored label".
std::string label(const json& body, bool required) {
  auto n = in::optional_label(body, "number");
  if (!n || is_blank(*n)) {
    if (required) throw bad_request("number is required");
    return "";
  }
  auto t = trim_copy(*n);
  // Measured after trimming, so surrounding spaces do not count towards the 64.
  if (utf8_length(t) > 64) throw bad_request("number must be at most 64 characters");
  return t;
}

}  // namespace

using access::Rule;
using access::Scope;

void register_routes(Router& router, AppContext& app) {
  const Scope table_record = Scope::record("dining_tables", "Table not found");
  access::PolicyRoutes routes(router, app);

  routes.add("GET", "/tables", {Rule::member, Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    json out = json::array();
    // The id breaks ties between tables created at the same moment, which keeps the list order
    // stable between calls.
    for (const auto& r : app.db.conn().query(std::string("SELECT ") + TableRow::kColumns +
                                                 " FROM dining_tables t WHERE t.restaurant_id = $1 "
                                                 "ORDER BY t.created_at, t.id",
                                             {v(rid)}))
      out.push_back(views::table_json(TableRow::from_row(r)));
    return ApiResponse::ok(std::move(out));
  });

  routes.add("POST", "/tables", {Rule::manager, Scope::body()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& rid = req.restaurant_id;
    // The caller may choose the id; a chosen one can collide, hence the duplicate check inside the
    // transaction.
    auto id = in::optional_id(body, "id").value_or(new_uuid());
    auto number = label(body, true);
    // The default of 4 goes through the same range check as a sent value; 0 and 1001 are both
    // refused.
    auto capacity = in::optional_integer(body, "capacity").value_or(4);
    if (capacity < 1 || capacity > 1000) throw bad_request("capacity must be a whole number from 1");
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      if (c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) throw not_found("Restaurant not found");
      // Looks across all restaurants, not just this one, because table_row and the PATCH update
      // identify a table by id alone.
      if (!c.query("SELECT 1 FROM dining_tables WHERE id = $1", {v(id)}).empty())
        throw conflict("duplicate: a table with this id already exists");
      auto now = now_ms();
      // $5 is bound once and used twice, so a new table has equal creation and update times.
      c.execute(
          "INSERT INTO dining_tables (restaurant_id, id, number, capacity, status, current_order_id, created_at, "
          "updated_at) VALUES ($1, $2, $3, $4, 'EMPTY', NULL, $5, $5)",
          {v(rid), v(id), v(number), v(capacity), v(now)});
      out = views::table_json(table_row(c, id));
    });
    return ApiResponse::created(std::move(out));
  });

  routes.add("PATCH", "/tables/:id", {Rule::manager, table_record}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto number = label(body, false);
    auto capacity = in::optional_integer(body, "capacity");
    if (capacity && (*capacity < 1 || *capacity > 1000)) throw bad_request("capacity must be a whole number from 1");
    std::optional<TableStatus> status;
    if (auto text = in::optional_text(body, "status")) {
      status = parse_table_status(*text);
      if (!status) throw bad_request("status must be EMPTY or OCCUPIED");
    }
    // Kept apart from the value, because an empty `current` cannot show whether the field was
    // sent. Sent but empty clears the link; not sent keeps the stored one. The camelCase spelling
    // wins when both are present.
    bool sets_current = body.contains("currentOrderId") || body.contains("current_order_id");
    std::optional<std::string> current;
    if (body.contains("currentOrderId"))
      current = in::optional_id(body, "currentOrderId");
    else if (body.contains("current_order_id"))
      current = in::optional_id(body, "current_order_id");
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      // Read inside the transaction, since the fields missing from the body are filled from this
      // row and written back below.
      auto table = table_row(c, req.param("id"));
      const std::string rid = table.restaurant_id, id = table.id;
      auto pending = c.query("SELECT id FROM orders WHERE restaurant_id = $1 AND table_id = $2 AND status = 'PENDING'",
                             {v(rid), v(id)});
      TableStatus new_status = status.value_or(table.status);
      std::optional<std::string> new_current = sets_current ? current : table.current_order_id;
      // Setting EMPTY without naming an order also drops the stored link. With a link to order A
      // stored, {"status":"EMPTY"} leaves no link; if A is still pending, the next check refuses
      // the request.
      if (status == TableStatus::empty && !sets_current) new_current.reset();
      // The table's state must agree with its open order: a table holding one cannot be cleared by hand.
      if (!pending.empty() && (new_status != TableStatus::occupied || new_current != pending[0].text(0)))
        throw conflict("This table has an open order; complete or delete the order instead");
      // Without a pending order the merged link must be empty, whether it came from the body or
      // from the stored row. OCCUPIED with no order is still accepted.
      if (pending.empty() && new_current) throw bad_request("currentOrderId must be the open order of this table");
      // All four editable columns are written each time; those not sent get their stored value
      // again.
      c.execute(
          "UPDATE dining_tables SET number = $2, capacity = $3, status = $4, current_order_id = $5, updated_at = $6 "
          "WHERE id = $1",
          {v(id), v(number.empty() ? table.number : number), v(capacity.value_or(table.capacity)),
           v(to_text(new_status)), v(new_current), v(now_ms())});
      out = views::table_json(table_row(c, id));
    });
    return ApiResponse::ok(std::move(out));
  });

  routes.add("DELETE", "/tables/:id", {Rule::manager, table_record}, [&app](ApiRequest& req) {
    db::write_tx(app.db, [&](db::Connection& c) {
      auto table = table_row(c, req.param("id"));
      const std::string rid = table.restaurant_id, id = table.id;
      // Locked first, so that an order placed on it meanwhile is seen below.
      c.execute("UPDATE dining_tables SET updated_at = updated_at WHERE restaurant_id = $1 AND id = $2",
                {v(rid), v(id)});
      // Only pending orders hold a table back; orders in another status do not prevent its
      // deletion.
      if (!c.query("SELECT 1 FROM orders WHERE restaurant_id = $1 AND table_id = $2 AND status = 'PENDING'",
                   {v(rid), v(id)})
               .empty())
        throw conflict("This table has an open order; complete or delete the order first");
      // The row was first read before the lock was taken, so the count is checked in case it has
      // gone since. Throwing here also keeps the record below from being written for a table this
      // call did not delete.
      if (c.execute("DELETE FROM dining_tables WHERE restaurant_id = $1 AND id = $2", {v(rid), v(id)}) == 0)
        throw not_found("Table not found");
      // Remembered with its label: orders taken on it offline are still accepted and wait for a transfer.
      c.execute(
          "INSERT INTO deleted_tables (restaurant_id, id, number, deleted_at) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (restaurant_id, id) DO UPDATE SET number = excluded.number, deleted_at = excluded.deleted_at",
          {v(rid), v(id), v(table.number), v(now_ms())});
    });
    return ApiResponse::no_content();
  });
}

}  // namespace zk::service::tables

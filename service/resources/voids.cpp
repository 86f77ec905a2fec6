/*
 * Checks whether a caller may void a line and with what reason, writes one order_voids row for
 * each voided line, and adds these rows up for a report. The checks answer by throwing, and record
 * makes none of them itself, so require_right and require_reason have to run before it. No state
 * is held between calls: what record stores reaches day_report only through the database, where
 * the report also reads deleted_orders.
 */
#include "service/resources/voids.h"

#include <cmath>

#include "common/text/ascii_text.h"
#include "service/auth/passwords.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"

namespace zk::service::voids {

using db::v;
namespace in = input;

namespace {
// Rounds to two decimals, so a sum such as 0.1 + 0.2, stored as 0.30000000000000004, is shown as
// 0.3.
double rupees(double sum) { return std::round(sum * 100.0) / 100.0; }
}  // namespace

// An absent field and an explicit null both give nullopt, which require_reason can refuse later.
// Text is measured after trimming: "  ab  " becomes "ab", 2 characters, and is refused here.
std::optional<std::string> reason_of(const json& body) {
  if (!in::has(body, "voidReason") || body.at("voidReason").is_null()) return std::nullopt;
  const auto& j = body.at("voidReason");
  if (!j.is_string()) throw bad_request("voidReason must be text");
  auto reason = trim_copy(j.get<std::string>());
  in::check_text(reason, "voidReason", kMaxReasonChars);
  if (utf8_length(reason) < kMinReasonChars) throw bad_request("voidReason must be at least 3 characters");
  return reason;
}

// An unknown restaurant yields no row and counts as not allowing it.
bool staff_may_void(db::Connection& c, const std::string& rid) {
  auto rows = c.query("SELECT staff_may_void FROM restaurants WHERE id = $1", {v(rid)});
  return !rows.empty() && rows[0].i64(0) != 0;
}

// The restaurant is queried only for the staff role; other roles pass without a database read.
void require_right(db::Connection& c, const std::string& rid, const Actor& actor) {
  if (actor.role == Role::staff && !staff_may_void(c, rid)) throw forbidden(kStaffRefused);
}

// The result refers to the string inside the caller's optional, so that optional must outlive it.
const std::string& require_reason(const std::optional<std::string>& reason) {
  if (!reason) throw bad_request("Removing dishes the kitchen already has needs a voidReason of at least 3 characters");
  return *reason;
}

// Each call inserts a row under a new id, so recording the same line twice counts it twice in
// day_report. The `at` given here decides which day the void falls into.
void record(db::Connection& c, const std::string& rid, const OrderRef& order, const VoidedLine& line,
            const std::string& reason, const Actor& actor, std::int64_t at) {
  c.execute(
      "INSERT INTO order_voids (restaurant_id, id, order_id, bill_number, table_number, menu_item_id, name, "
      "quantity, price, reason, user_id, user_name, at, note) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
      "$12, $13, $14)",
      {v(rid), v(new_uuid()), v(order.id), v(order.bill_number), v(order.table_number), v(line.menu_item_id),
       v(line.name), v(line.quantity), v(line.price), v(reason), v(actor.user_id), v(actor.name), v(at), v(line.note)});
}

json day_report(db::Connection& c, const std::string& rid, std::int64_t from, std::int64_t to) {
  json lines = json::array();
  double amount = 0;
  for (const auto& row : c.query(
           "SELECT order_id, bill_number, table_number, menu_item_id, name, quantity, price, reason, user_name, at, "
           "note FROM order_voids WHERE restaurant_id = $1 AND at >= $2 AND at < $3 ORDER BY at, id",
           {v(rid), v(from), v(to)})) {
    // Cells hands out the columns in turn, so the reads below must keep the order of the SELECT
    // list. Braced initializers are evaluated left to right, which keeps this true inside the json
    // literal.
    db::Cells r(row);
    json line{{"orderId", r.text()},
              {"billNumber", r.i64()},
              {"tableNumber", r.text()},
              {"menuItemId", r.text()},
              {"name", r.text()}};
    const std::int64_t quantity = r.i64();
    const double price = r.f64();
    line["quantity"] = quantity;
    line["price"] = price;
    line["amount"] = rupees(price * static_cast<double>(quantity));
    line["reason"] = r.text();
    line["by"] = r.text();
    line["at"] = iso_utc(r.i64());
    if (auto note = r.text(); !note.empty()) line["note"] = note;
    // The total adds unrounded products and is rounded once at the end, apart from the rounded
    // amount of each line.
    amount += price * static_cast<double>(quantity);
    lines.push_back(std::move(line));
  }
  json cancelled = json::array();
  double cancelled_amount = 0;
  // Orders deleted before reasons were kept have no bill number: they are not listed.
  for (const auto& row :
       c.query("SELECT id, bill_number, table_number, final_amount, reason, user_name, deleted_at FROM deleted_orders "
               "WHERE restaurant_id = $1 AND deleted_at >= $2 AND deleted_at < $3 AND bill_number IS NOT NULL "
               "ORDER BY deleted_at, bill_number",
               {v(rid), v(from), v(to)})) {
    db::Cells r(row);
    json order{{"orderId", r.text()}, {"billNumber", r.i64()}};
    auto table = r.opt_text();
    order["tableNumber"] = table ? json(*table) : json(nullptr);
    const double net = r.opt_f64().value_or(0);
    order["amount"] = net;
    order["status"] = "CANCELLED";
    auto reason = r.opt_text(), by = r.opt_text();
    order["reason"] = reason ? json(*reason) : json(nullptr);
    order["by"] = by ? json(*by) : json(nullptr);
    order["at"] = iso_utc(r.i64());
    cancelled_amount += net;
    cancelled.push_back(std::move(order));
  }
  // Each count stands before its moved list: the braces are evaluated in order, so the size is
  // read while the array is still full.
  return json{{"voids", {{"count", lines.size()}, {"amount", rupees(amount)}, {"lines", std::move(lines)}}},
              {"cancelledOrders",
               {{"count", cancelled.size()}, {"amount", rupees(cancelled_amount)}, {"orders", std::move(cancelled)}}}};
}

}  // namespace zk::service::voids

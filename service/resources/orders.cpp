#include "service/resources/orders.h"

#include <cctype>
#include <functional>
#include <limits>
#include <map>

#include "common/text/ascii_text.h"
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/core/money.h"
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

constexpr const char* kDeletedItemName = "Deleted item";
constexpr const char* kDeletedItemImage = "🍽️";
constexpr const char* kPriceRefused = "Item price does not match the menu";
constexpr const char* kUnknownItem = "Each item must name a dish of this restaurant's menu";

const char* kTableLock = "UPDATE dining_tables SET updated_at = updated_at WHERE restaurant_id = $1 AND id = $2";
// Locks an order row for the rest of the transaction.
const char* kOrderLock = "UPDATE orders SET revision = revision WHERE id = $1";

// SQLite runs one write transaction at a time: nothing to lock.
bool needs_row_locks(db::Connection& c) { return c.backend() == db::Backend::postgres; }

ApiError order_gone() { return conflict("This order was deleted.").with("code", "ORDER_GONE"); }

// A refused change, with the order as it stands so that the client can show or merge it.
ApiError order_conflict(db::Connection& c, const std::string& id, const char* message, const char* code) {
  ApiError e = conflict(message);
  e.with("code", code).with("order", json::parse(views::order_json_text(c, id)));
  return e;
}

// A change made on `base` applies only to an open order still at that revision.
void check_base_revision(db::Connection& c, const std::string& id, OrderStatus status, std::int64_t revision,
                         std::int64_t base) {
  if (status != OrderStatus::pending) throw order_conflict(c, id, "This order is already paid.", "ORDER_CLOSED");
  if (revision != base) throw order_conflict(c, id, "This order was changed on another terminal.", "REVISION_CONFLICT");
}

// Change ids: 1 to 64 of [A-Za-z0-9-].
std::optional<std::string> change_id_of(const json& body) {
  if (!in::has(body, "changeId")) return std::nullopt;
  const auto& j = body.at("changeId");
  bool ok = j.is_string() && !j.get_ref<const std::string&>().empty() && j.get_ref<const std::string&>().size() <= 64;
  if (ok)
    for (unsigned char ch : j.get_ref<const std::string&>()) ok = ok && (std::isalnum(ch) || ch == '-');
  if (!ok) throw bad_request("changeId must be 1 to 64 letters, digits or '-'");
  return j.get<std::string>();
}

// The time a terminal says it took an order is believed up to 5 minutes ahead of this clock and a week back.
constexpr std::int64_t kTakenAtSkewMs = 5 * 60 * 1000;
constexpr std::int64_t kTakenAtMaxAgeMs = 7 * kMsPerDay;
bool taken_at_trusted(std::int64_t taken_at, std::int64_t now) {
  return taken_at <= now + kTakenAtSkewMs && taken_at >= now - kTakenAtMaxAgeMs;
}

// The coupon percentage an order keeps beside its code.
std::optional<double> percentage_of(const std::optional<std::string>& coupon, double percentage) {
  return coupon ? std::optional<double>(percentage) : std::nullopt;
}

// Frees a table when the given order is the one sitting on it.
void free_table(db::Connection& c, const std::string& rid, const std::string& table_id, const std::string& order_id,
                std::int64_t now) {
  c.execute(
      "UPDATE dining_tables SET status = 'EMPTY', current_order_id = NULL, updated_at = $4 "
      "WHERE restaurant_id = $1 AND id = $2 AND (current_order_id = $3 OR current_order_id IS NULL)",
      {v(rid), v(table_id), v(order_id), v(now)});
}

// A line's note for the kitchen, trimmed: at most 100 characters on one line; empty when absent or blank.
constexpr std::size_t kMaxNoteChars = 100;
std::string note_of(const json& line) {
  if (!in::has(line, "note") || line.at("note").is_null()) return "";
  auto note = in::optional_text(line, "note", kMaxNoteChars);
  return note ? trim_copy(*note) : "";
}

// What the kitchen has of an order, per dish and note: the same dish with another note is another dish.
using DishKey = std::pair<std::string, std::string>;  // menu item, note

std::vector<LineInput> parse_lines(const json& body) {
  if (!in::has(body, "items") || !body.at("items").is_array()) throw bad_request("items must be an array");
  const auto& items = body.at("items");
  if (items.empty()) throw bad_request("items must not be empty");
  if (items.size() > kMaxOrderLines)
    throw bad_request("An order holds at most " + std::to_string(kMaxOrderLines) + " lines");
  std::vector<LineInput> out;
  for (const auto& it : items) {
    if (!it.is_object()) throw bad_request("Each item must be an object");
    LineInput l;
    auto id = in::optional_id(it, "menuItemId");
    if (!id) throw bad_request("Each item needs a menuItemId");
    l.menu_item_id = *id;
    auto q = in::optional_integer(it, "quantity");
    l.quantity = q.value_or(1);
    if (l.quantity < 1 || l.quantity > kMaxLineQuantity)
      throw bad_request("quantity must be a whole number from 1 to " + std::to_string(kMaxLineQuantity));
    l.price = in::optional_number(it, "price");
    if (l.price && (*l.price < 0 || *l.price > kMaxPrice))
      throw bad_request("price must be a number from 0 to 1000000000");
    l.name = in::optional_text(it, "name", kMaxNameChars);
    l.image = in::optional_text(it, "image", kMaxImageChars);
    l.category = in::optional_text(it, "category", kMaxNameChars);
    l.note = note_of(it);
    out.push_back(std::move(l));
  }
  return out;
}

using views::OrderRow;

// The order a path names, read after locking it (inside a write transaction) so that it cannot change meanwhile.
OrderRow locked_order(db::Connection& c, const std::string& id) {
  if (needs_row_locks(c)) c.execute(kOrderLock, {v(id)});
  return views::load_order_row(c, id);
}

// Locks an order's table, then the order (writers that touch both take them in this order, so that none
// deadlock), and reads the order.
OrderRow lock_table_then_order(db::Connection& c, const std::string& id) {
  auto before = views::load_order_row(c, id);
  if (!needs_row_locks(c)) return before;
  c.execute(kTableLock, {v(before.restaurant_id), v(before.table_id)});
  c.execute(kOrderLock, {v(id)});
  auto order = views::load_order_row(c, id);
  // Moved by a transfer in between (PostgreSQL only): start over.
  if (order.table_id != before.table_id)
    throw db::DbError(db::DbError::Kind::retryable, "order moved during the change");
  return order;
}

// What a kitchen ticket covered: quantities per dish (an entry naming a note) or per menu item (one without,
// whatever the lines' notes).
struct KotCoverage {
  std::map<DishKey, std::int64_t> dishes;
  std::map<std::string, std::int64_t> items;
};

// What a kitchen ticket covered; nullopt when it covered the whole order.
std::optional<KotCoverage> kot_coverage(const ApiRequest& req) {
  const auto& body = req.body_json();
  if (!body.is_object()) throw bad_request("The request body must be a JSON object");
  if (!in::has(body, "items")) return std::nullopt;
  const auto& items = body.at("items");
  if (!items.is_array()) throw bad_request("items must be an array");
  if (items.size() > 500) throw bad_request("A ticket holds at most 500 lines");
  KotCoverage out;
  for (const auto& it : items) {
    if (!it.is_object()) throw bad_request("Each item must be an object");
    auto id = in::optional_id(it, "menuItemId");
    if (!id) throw bad_request("Each item needs a menuItemId");
    auto q = in::optional_integer(it, "quantity");
    if (!q || *q < 0) throw bad_request("quantity must be a whole number from 0");
    if (in::has(it, "note") && !it.at("note").is_null())
      out.dishes[DishKey{*id, note_of(it)}] += *q;
    else
      out.items[*id] += *q;
  }
  return out;
}

// Order range of a query date pair: each date covers its UTC day and its local day, whichever reaches further,
// because clients write local moments as UTC dates. A missing start is a year before the end, a missing end is
// today; a range covers at most 366 days.
constexpr std::int64_t kMaxRangeDays = 366;

std::pair<std::int64_t, std::int64_t> query_range(const std::optional<std::string>& start,
                                                  const std::optional<std::string>& end, int offset) {
  std::int64_t last_day = local_day(now_ms(), offset);
  if (end) {
    auto d = parse_date(end->substr(0, 10));
    if (!d) throw bad_request("endDate must be a date YYYY-MM-DD");
    last_day = days_from_civil(*d);
  }
  std::int64_t first_day = last_day - (kMaxRangeDays - 1);
  if (start) {
    auto d = parse_date(start->substr(0, 10));
    if (!d) throw bad_request("startDate must be a date YYYY-MM-DD");
    first_day = days_from_civil(*d);
  }
  if (first_day > last_day) throw bad_request("endDate must not be before startDate");
  if (last_day - first_day + 1 > kMaxRangeDays) throw bad_request("A date range covers at most 366 days");
  return {std::min(first_day * kMsPerDay, local_day_start(first_day, offset)),
          std::max((last_day + 1) * kMsPerDay, local_day_start(last_day + 1, offset))};
}

// Dishes the kitchen has that a replacing order no longer holds are voids: refused without the right or a
// reason, else recorded.
void record_voids(db::Connection& c, const std::string& rid, const std::string& order_id,
                  const std::map<DishKey, voids::VoidedLine>& kitchen_has, const PlaceInput& input, std::int64_t now) {
  std::map<DishKey, std::int64_t> ordered;
  for (const auto& l : input.items) ordered[DishKey{l.menu_item_id, l.note}] += l.quantity;
  std::vector<voids::VoidedLine> voided;
  for (const auto& [item, had] : kitchen_has) {
    const std::int64_t kept = ordered.count(item) ? ordered.at(item) : 0;
    if (kept >= had.quantity) continue;
    voided.push_back(had);
    voided.back().quantity = had.quantity - kept;
  }
  if (voided.empty()) return;
  voids::require_right(c, rid, input.actor);
  const std::string& reason = voids::require_reason(input.void_reason);
  auto order = c.query("SELECT bill_number, table_number FROM orders WHERE restaurant_id = $1 AND id = $2",
                       {v(rid), v(order_id)});
  const voids::OrderRef ref{order_id, order.at(0).text(1), order.at(0).i64(0)};
  for (const auto& line : voided) voids::record(c, rid, ref, line, reason, input.actor, now);
}

// Pages of GET /orders: at most this many orders at once.
constexpr std::size_t kMaxPage = 1000;

}  // namespace

PlaceResult place(AppContext& app, const PlaceInput& input) {
  const std::string& rid = input.restaurant_id;
  // Look-ups that need no lock run before the write transaction, on this worker's own connection, so that the
  // single SQLite writer spends its time on writes only.
  auto& rc = app.db.conn();
  auto restaurant = rc.query("SELECT gst_percentage, rounding_mode FROM restaurants WHERE id = $1", {v(rid)});
  if (restaurant.empty()) throw not_found("Restaurant not found");
  const double gst = effective_gst_rate(restaurant[0].opt_f64(0));
  const RoundingMode rounding = parse_rounding_mode(restaurant[0].text(1)).value_or(RoundingMode::kNone);
  std::vector<MenuSnapshot> menu;
  std::vector<PricedLine> priced;
  // Lines whose price is neither the item's now nor one it had in the last day: they pass only when the order
  // they replace holds the item at that price (checked under lock below).
  std::vector<size_t> unsettled;
  const std::int64_t day_ago = now_ms() - kMsPerDay;
  for (size_t i = 0; i < input.items.size(); ++i) {
    const auto& l = input.items[i];
    auto rows = rc.query(
        "SELECT m.name, m.image, m.category_id, c.name, m.price FROM menu_items m "
        "JOIN categories c ON c.restaurant_id = m.restaurant_id AND c.id = m.category_id "
        "WHERE m.restaurant_id = $1 AND m.id = $2",
        {v(rid), v(l.menu_item_id)});
    MenuSnapshot snap;
    double reference;  // the item's price now, or the last one it had
    if (!rows.empty()) {
      db::Cells item(rows[0]);
      snap.name = item.text();
      snap.image = item.text();
      snap.category_id = item.text();
      snap.category_name = item.text();
      snap.price = item.f64();
      reference = snap.price;
    } else {
      // An item deleted since the order was taken: the line keeps what the client knew of it.
      auto given = [](const std::optional<std::string>& t, const char* fallback) {
        auto trimmed = t ? trim_copy(*t) : std::string();
        return trimmed.empty() ? std::string(fallback) : trimmed;
      };
      snap = {given(l.name, kDeletedItemName), given(l.image, kDeletedItemImage), "", given(l.category, ""), 0.0};
      auto last = rc.query(
          "SELECT price FROM menu_price_history WHERE restaurant_id = $1 AND menu_item_id = $2 "
          "ORDER BY until DESC LIMIT 1",
          {v(rid), v(l.menu_item_id)});
      // An item this restaurant never had would bill a dish of the client's naming.
      if (last.empty()) throw bad_request(kUnknownItem);
      reference = last[0].f64(0);
    }
    double price;
    if (!l.price || same_price(*l.price, reference)) {
      price = reference;
    } else {
      price = *l.price;
      bool recent = false;
      for (const auto& r : rc.query("SELECT price FROM menu_price_history WHERE restaurant_id = $1 "
                                    "AND menu_item_id = $2 AND until >= $3",
                                    {v(rid), v(l.menu_item_id), v(day_ago)}))
        if (same_price(*l.price, r.f64(0))) {
          price = r.f64(0);
          recent = true;
          break;
        }
      if (!recent) unsettled.push_back(i);
    }
    priced.push_back({price, l.quantity});
    menu.push_back(std::move(snap));
  }
  // An unknown or inactive coupon is left off rather than refusing the order. One deleted since the terminal
  // took the order applies as it was then.
  const std::string code = input.coupon_code ? normalize_coupon_code(*input.coupon_code) : "";
  std::optional<std::string> coupon;
  double discount = 0;
  if (!code.empty()) {
    auto rows = rc.query(
        "SELECT code, discount_percentage FROM coupons WHERE restaurant_id = $1 AND code = $2 AND is_active = 1",
        {v(rid), v(code)});
    if (rows.empty() && input.taken_at && taken_at_trusted(*input.taken_at, now_ms()))
      rows = rc.query(
          "SELECT code, discount_percentage FROM coupon_history WHERE restaurant_id = $1 AND code = $2 "
          "AND since <= $3 AND until >= $3 ORDER BY until DESC LIMIT 1",
          {v(rid), v(code), v(*input.taken_at)});
    if (!rows.empty()) {
      coupon = rows[0].text(0);
      discount = rows[0].f64(1);
    }
  }
  // Refused rather than stored wrapped or zeroed: every figure stays where paise and doubles are exact.
  if (!order_within_limit(priced, gst))
    throw bad_request(std::string("Order figures must not exceed ") + kMaxOrderAmountText + " rupees");
  const BillTotals priced_totals = price_bill(priced, discount, gst, rounding);

  // A key names this request: the order it addresses, else its table.
  const std::string request = "POST /orders " + (input.id ? *input.id : "table " + input.table_id);
  PlaceResult result{"", false};
  db::write_tx(
      app.db,
      [&](db::Connection& c) {
        result.created = false;  // the transaction may run again after a conflict
        result.answer.reset();
        BillTotals totals = priced_totals;
        std::optional<std::string> order_coupon = coupon;
        const std::int64_t now = input.created_at.value_or(now_ms());
        // A change applied before changes nothing again and answers what it answered. The claim comes first:
        // a concurrent duplicate waits for this transaction and then finds it.
        if (input.change_id) {
          if (auto applied = applied_changes::claim(c, rid, *input.change_id, request)) {
            result.order_id = applied->order_id;
            result.answer = applied->answer;
            // Kept before answers were: the order as it stands, if it still does.
            if (!applied->answer &&
                c.query("SELECT 1 FROM orders WHERE restaurant_id = $1 AND id = $2", {v(rid), v(applied->order_id)})
                    .empty())
              throw order_gone();
            return;
          }
        }

        std::string order_id;
        bool replace = false;
        std::pair<std::optional<std::string>, std::optional<double>> held_coupon;  // the replaced order's
        std::optional<std::string> occupied_table;  // the table to mark as holding the order
        if (input.id) {
          // Locked before it is read; a deleted order never comes back under its id.
          auto found = c.query(
              "UPDATE orders SET revision = revision WHERE id = $1 "
              "RETURNING restaurant_id, status, revision, coupon_code, coupon_percentage",
              {v(*input.id)});
          if (found.empty()) {
            if (!c.query("SELECT 1 FROM deleted_orders WHERE restaurant_id = $1 AND id = $2", {v(rid), v(*input.id)})
                     .empty())
              throw order_gone();
          } else {
            if (!input.base_revision || found[0].text(0) != rid)
              throw conflict("duplicate: an order with this id already exists");
            // An update addressed by id: the order stays on its own table.
            check_base_revision(c, *input.id, parse_order_status(found[0].text(1)).value_or(OrderStatus::completed),
                                found[0].i64(2), *input.base_revision);
            order_id = *input.id;
            replace = true;
            held_coupon = {found[0].opt_text(3), found[0].opt_f64(4)};
          }
        }
        if (!replace) {
          // Locks the table row (PostgreSQL) and reads its label. A deleted table still takes the orders
          // taken on it (offline); they wait for a transfer.
          auto table = c.query(
              "UPDATE dining_tables SET updated_at = updated_at WHERE restaurant_id = $1 AND id = $2 RETURNING number",
              {v(rid), v(input.table_id)});
          std::string table_number;
          if (!table.empty()) {
            table_number = table[0].text(0);
            occupied_table = input.table_id;
          } else {
            auto gone = c.query("SELECT number FROM deleted_tables WHERE restaurant_id = $1 AND id = $2",
                                {v(rid), v(input.table_id)});
            if (gone.empty()) throw not_found("Table not found");
            table_number = gone[0].text(0);
          }
          // The table's open order, locked; one that was paid or moved meanwhile no longer matches.
          auto pending = c.query(
              "UPDATE orders SET revision = revision WHERE restaurant_id = $1 AND table_id = $2 AND status = 'PENDING' "
              "RETURNING id, revision, coupon_code, coupon_percentage",
              {v(rid), v(input.table_id)});
          if (!pending.empty()) {
            order_id = pending[0].text(0);
            if (input.base_revision)
              check_base_revision(c, order_id, OrderStatus::pending, pending[0].i64(1), *input.base_revision);
            replace = true;
            held_coupon = {pending[0].opt_text(2), pending[0].opt_f64(3)};
          } else {
            order_id = input.id.value_or(new_uuid());
            auto bill = c.query(
                "UPDATE restaurants SET last_bill_number = last_bill_number + 1 WHERE id = $1 "
                "RETURNING last_bill_number",
                {v(rid)});
            if (bill.empty()) throw not_found("Restaurant not found");
            c.execute(
                "INSERT INTO orders (restaurant_id, id, table_id, table_number, status, coupon_code, total_amount, "
                "discount_amount, tax_amount, final_amount, gst_percentage, bill_number, payment_method, created_at, "
                "updated_at, revision, cgst_amount, sgst_amount, round_off_amount, coupon_percentage) VALUES ($1, $2, "
                "$3, $4, 'PENDING', $5, $6, $7, $8, $9, $10, $11, NULL, $12, $12, 1, $13, $14, $15, $16)",
                {v(rid), v(order_id), v(input.table_id), v(table_number), v(order_coupon), v(totals.subtotal),
                 v(totals.discount), v(totals.tax), v(totals.total), v(totals.gst_rate), v(bill[0].i64(0)), v(now),
                 v(totals.cgst), v(totals.sgst), v(totals.round_off), v(percentage_of(order_coupon, discount))});
            result.created = true;
          }
        }

        std::map<DishKey, std::int64_t> printed;           // dish -> printed count still to hand out
        std::multimap<std::string, double> held;           // menu item -> the prices this order holds it at
        std::map<DishKey, voids::VoidedLine> kitchen_has;  // dish -> what the kitchen has of it
        if (replace) {
          for (const auto& r : c.query("SELECT menu_item_id, kot_printed_quantity, price, name, note FROM order_items "
                                       "WHERE restaurant_id = $1 AND order_id = $2 ORDER BY position",
                                       {v(rid), v(order_id)})) {
            const DishKey dish{r.text(0), r.text(4)};
            printed[dish] += r.i64(1);
            held.emplace(r.text(0), r.f64(2));
            if (r.i64(1) > 0) {
              auto& had = kitchen_has.try_emplace(dish, voids::VoidedLine{r.text(0), r.text(3), 0, r.f64(2), r.text(4)})
                              .first->second;
              had.quantity += r.i64(1);
            }
          }
          c.execute("DELETE FROM order_items WHERE restaurant_id = $1 AND order_id = $2", {v(rid), v(order_id)});
          record_voids(c, rid, order_id, kitchen_has, input, now);
        }
        for (size_t i : unsettled) {
          auto [from, to] = held.equal_range(input.items[i].menu_item_id);
          bool on_order = false;
          for (auto it = from; it != to && !on_order; ++it) on_order = same_price(priced[i].price, it->second);
          if (!on_order) throw bad_request(kPriceRefused);
        }
        if (replace) {
          // A change that keeps the order's coupon keeps the discount the order was taken with, whatever
          // became of the coupon since.
          double percentage = discount;
          const auto& [held_code, held_percentage] = held_coupon;
          if (!code.empty() && held_code == code && held_percentage) {
            order_coupon = code;
            percentage = *held_percentage;
            if (!coupon || percentage != discount) totals = price_bill(priced, percentage, gst, rounding);
          }
          c.execute(
              "UPDATE orders SET coupon_code = $3, total_amount = $4, discount_amount = $5, tax_amount = $6, "
              "final_amount = $7, gst_percentage = $8, updated_at = $9, revision = revision + 1, cgst_amount = $10, "
              "sgst_amount = $11, round_off_amount = $12, coupon_percentage = $13 WHERE restaurant_id = $1 AND id = $2",
              {v(rid), v(order_id), v(order_coupon), v(totals.subtotal), v(totals.discount), v(totals.tax),
               v(totals.total), v(totals.gst_rate), v(now), v(totals.cgst), v(totals.sgst), v(totals.round_off),
               v(percentage_of(order_coupon, percentage))});
        }
        for (size_t i = 0; i < input.items.size(); ++i) {
          const auto& l = input.items[i];
          std::int64_t kept = 0;
          auto it = printed.find(DishKey{l.menu_item_id, l.note});
          if (it != printed.end()) {
            kept = kept_printed_quantity(it->second, l.quantity);
            it->second -= kept;
          }
          c.execute(
              "INSERT INTO order_items (restaurant_id, id, order_id, position, menu_item_id, name, image, category_id, "
              "category_name, price, quantity, kot_printed_quantity, note) "
              "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
              {v(rid), v(new_uuid()), v(order_id), v(static_cast<std::int64_t>(i)), v(l.menu_item_id), v(menu[i].name),
               v(menu[i].image), v(menu[i].category_id), v(menu[i].category_name), v(priced[i].price), v(l.quantity),
               v(kept), v(l.note)});
        }
        if (occupied_table)
          c.execute(
              "UPDATE dining_tables SET status = 'OCCUPIED', current_order_id = $3, updated_at = $4 "
              "WHERE restaurant_id = $1 AND id = $2",
              {v(rid), v(*occupied_table), v(order_id), v(now)});
        if (input.change_id) {
          result.answer = applied_changes::Answer{result.created ? 201 : 200, views::order_json_text(c, order_id)};
          applied_changes::record(c, rid, *input.change_id, order_id, *result.answer);
        }
        result.order_id = order_id;
      },
      /*retry_unique=*/true);
  return result;
}

namespace {
// Completes an order locked by lock_table_then_order (a completed one stays as it is).
void complete_locked(db::Connection& c, AppContext& app, const OrderRow& order, PaymentMethod method, std::int64_t now,
                     const std::optional<std::string>& parts = std::nullopt) {
  const std::string& rid = order.restaurant_id;
  auto changed = c.execute(
      "UPDATE orders SET status = 'COMPLETED', payment_method = $3, completed_at = $4, updated_at = $4, "
      "revision = revision + 1, payments = $5 WHERE restaurant_id = $1 AND id = $2 AND status = 'PENDING'",
      {v(rid), v(order.id), v(to_text(method)), v(now), v(parts)});
  if (changed > 0) {
    free_table(c, rid, order.table_id, order.id, now);
    ledger::record_sale(c, rid, order.id, +1, app.settings.utc_offset_minutes);
  }
}

// A payment names what was collected: it completes only an order whose net is that amount.
void check_collected(const OrderRow& order, std::int64_t collected_paise) {
  const std::int64_t net = to_paise(order.final_amount);
  if (collected_paise == net) return;
  ApiError e = conflict("Paid " + format_rupees(collected_paise) + " offline; the bill is now " + format_rupees(net) +
                        ". Collect the difference or correct the order.");
  e.with("code", "AMOUNT_MISMATCH")
      .with("collectedAmount", static_cast<double>(collected_paise) / 100)
      .with("orderTotal", static_cast<double>(net) / 100)
      .with("revision", order.revision);
  throw e;
}
}  // namespace

void complete(AppContext& app, const std::string& order_id, PaymentMethod method, std::optional<std::int64_t> at) {
  db::write_tx(app.db, [&](db::Connection& c) {
    complete_locked(c, app, lock_table_then_order(c, order_id), method, at.value_or(now_ms()));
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

// Runs a change of the order the path names in one write transaction. With an Idempotency-Key, the key is
// claimed first (a repeat answers the first answer and changes nothing) and the answer is built and kept in the
// same transaction; without one, the answer is read afterwards, outside the single writer.
ApiResponse run_change(AppContext& app, const ApiRequest& req, const char* route, bool answers_order,
                       const std::function<void(db::Connection&)>& change) {
  const std::string& id = req.param("id");
  auto key = applied_changes::key_of(req);
  if (!key) {
    db::write_tx(app.db, change);
    return answers_order ? order_answer(app, id) : ApiResponse::no_content();
  }
  const std::string request = req.method + " /orders/" + id + route;
  applied_changes::Answer answer;
  db::write_tx(app.db, [&](db::Connection& c) {
    if (auto applied = applied_changes::claim(c, req.restaurant_id, *key, request)) {
      // Keys kept before answers were only placed orders: the order as it stands.
      answer = applied->answer ? *applied->answer : applied_changes::Answer{200, views::order_json_text(c, id)};
      return;
    }
    change(c);
    answer =
        answers_order ? applied_changes::Answer{200, views::order_json_text(c, id)} : applied_changes::Answer{204, ""};
    applied_changes::record(c, req.restaurant_id, *key, id, answer);
  });
  applied_changes::purge_when_due(app.db);
  return applied_changes::response(answer);
}

// A payment's collected amount in paise: rupees with at most 2 decimals.
std::optional<std::int64_t> collected_paise(const json& body) {
  auto amount = in::optional_number(body, "amount");
  if (!amount) return std::nullopt;
  auto paise = scaled_decimal(*amount, 2), exact = scaled_decimal(*amount, 6);
  if (!paise || !exact || *exact != *paise * 10000 || *amount < 0 || *amount > 1e9)
    throw bad_request("amount must be rupees with at most 2 decimals");
  return paise;
}

// A bill paid with several methods: {payments: [{method, amount}]}, each part rupees with at most 2 decimals,
// above 0. The order's method is the one that paid the most (the first of equals).
struct SplitPayment {
  std::string parts_json;
  std::int64_t total = 0;
  PaymentMethod main_method = PaymentMethod::cash;
};
constexpr std::size_t kMaxPaymentParts = 20;
std::optional<SplitPayment> split_payment(const json& body) {
  if (!in::has(body, "payments") || body.at("payments").is_null()) return std::nullopt;
  const auto& given = body.at("payments");
  if (!given.is_array() || given.empty() || given.size() > kMaxPaymentParts)
    throw bad_request("payments must be a list of 1 to 20 parts");
  SplitPayment out;
  json parts = json::array();
  std::int64_t largest = 0;
  for (const auto& part : given) {
    if (!part.is_object()) throw bad_request("Each payment must be an object");
    auto method = parse_payment_method(in::required_text(part, "method"));
    if (!method) throw bad_request("Each payment's method must be CASH, UPI or CARD");
    auto paise = collected_paise(part);
    if (!paise || *paise <= 0) throw bad_request("Each payment needs an amount above 0");
    if (*paise > largest) {
      largest = *paise;
      out.main_method = *method;
    }
    out.total += *paise;
    parts.push_back({{"method", to_text(*method)}, {"amount", static_cast<double>(*paise) / 100}});
  }
  out.parts_json = parts.dump();
  return out;
}
}  // namespace

using access::Rule;
using access::Scope;

void register_routes(Router& router, AppContext& app) {
  const Scope order_record = Scope::record("orders", "Order not found", "deleted_orders", /*hide_foreign=*/true);
  access::PolicyRoutes routes(router, app);

  // Without dates: the open orders and the orders of the restaurant's current business day. With dates: that
  // range. A JSON array of at most 1000 orders (X-Next-Cursor names the next page when more follow); with
  // `limit` or `cursor`, {orders, nextCursor}.
  routes.add("GET", "/orders", {Rule::member, Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    std::optional<OrderStatus> status;
    if (auto text = in::optional_query(req, "status")) {
      status = parse_order_status(*text);
      if (!status) throw bad_request("status must be PENDING or COMPLETED");
    }
    auto start = in::optional_query(req, "startDate"), end = in::optional_query(req, "endDate");
    auto limit_text = in::optional_query(req, "limit"), cursor = in::optional_query(req, "cursor");
    std::size_t limit = kMaxPage;
    if (limit_text) {
      auto n = in::parse_decimal(*limit_text);
      if (!n || *n < 1 || *n > static_cast<double>(kMaxPage) || *n != static_cast<double>(static_cast<long>(*n)))
        throw bad_request("limit must be a whole number from 1 to 1000");
      limit = static_cast<std::size_t>(*n);
    }
    std::optional<views::OrderCursor> after;
    if (cursor) {
      after = views::parse_cursor(*cursor);
      if (!after) throw bad_request("cursor must be one this service gave");
    }
    const int offset = app.settings.utc_offset_minutes;
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    if (start || end) range = query_range(start, end, offset);
    views::OrderPage page;
    std::string text;
    db::read_tx(app.db, [&](db::Connection& c) {
      if (range) {
        page = views::page_orders(c, rid, range->first, range->second, status, after, limit);
      } else {
        const std::int64_t today = local_day_start(local_day(now_ms(), offset), offset);
        page = views::page_orders(c, rid, today, today + kMsPerDay, status, after, limit);
        // Open orders of earlier days follow today's (all older, so the order of the list holds), read a page
        // at a time like the rest: a restaurant that never closes its orders cannot make one call read them all.
        if (!page.next_cursor && status.value_or(OrderStatus::pending) == OrderStatus::pending) {
          constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
          const std::size_t room = limit - page.rows.size();
          auto rest = views::page_orders(c, rid, kEarliest, today, OrderStatus::pending, after, room == 0 ? 1 : room);
          if (room == 0) {
            const auto& last = page.rows.back();
            if (!rest.rows.empty()) page.next_cursor = views::cursor_text({last.created_at, last.bill_number});
          } else {
            for (auto& o : rest.rows) page.rows.push_back(std::move(o));
            page.next_cursor = rest.next_cursor;
          }
        }
      }
      text = views::orders_json_text(c, rid, page.rows);
    });
    if (limit_text || cursor) {
      std::string body = "{\"orders\":" + text + ",\"nextCursor\":";
      body += page.next_cursor ? "\"" + *page.next_cursor + "\"}" : "null}";
      return ApiResponse::ok_text(std::move(body));
    }
    auto r = ApiResponse::ok_text(std::move(text));
    if (page.next_cursor) r.headers.emplace_back("X-Next-Cursor", *page.next_cursor);
    return r;
  });

  routes.add("GET", "/orders/:id", {Rule::member, order_record}, [&app](ApiRequest& req) {
    std::string text;
    db::read_tx(app.db, [&](db::Connection& c) { text = views::order_json_text(c, req.param("id")); });
    return ApiResponse::ok_text(std::move(text));
  });

  routes.add("POST", "/orders", {Rule::order_taker, Scope::body()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    PlaceInput input;
    input.id = in::optional_id(body, "id");
    input.restaurant_id = req.restaurant_id;
    input.table_id = in::required_id(body, "tableId");
    input.items = parse_lines(body);
    input.coupon_code = in::optional_text(body, "couponCode");
    input.base_revision = in::optional_integer(body, "baseRevision");
    if (input.base_revision && *input.base_revision < 0)
      throw bad_request("baseRevision must be a whole number from 0");
    input.change_id = change_id_of(body);
    if (auto key = applied_changes::key_of(req)) {
      if (input.change_id && input.change_id != key) throw bad_request("Idempotency-Key and changeId must be equal");
      input.change_id = key;
    }
    input.actor = voids::Actor::of(req.caller());
    input.void_reason = voids::reason_of(body);
    if (auto taken = in::optional_text(body, "takenAt")) {
      input.taken_at = parse_iso(*taken);
      if (!input.taken_at) throw bad_request("takenAt must be an ISO 8601 time");
    }
    auto r = place(app, input);
    if (input.change_id) applied_changes::purge_when_due(app.db);
    if (r.answer) return applied_changes::response(*r.answer);
    return order_answer(app, r.order_id, r.created ? 201 : 200);
  });

  routes.add("PATCH", "/orders/:id/status", {Rule::order_taker, order_record}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto status = parse_order_status(in::required_text(body, "status"));
    if (!status) throw bad_request("status must be PENDING or COMPLETED");
    return run_change(app, req, "/status", true, [&](db::Connection& c) {
      auto order = lock_table_then_order(c, req.param("id"));
      if (status == OrderStatus::pending && order.status != OrderStatus::pending)
        throw conflict("A completed order cannot be reopened");
      if (status != order.status) complete_locked(c, app, order, PaymentMethod::cash, now_ms());
    });
  });

  routes.add("POST", "/orders/:id/complete-payment", {Rule::order_taker, order_record}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto split = split_payment(body);
    auto method_text = in::optional_text(body, "paymentMethod");
    if (!method_text && !split) throw bad_request("paymentMethod is required");
    auto method = method_text ? parse_payment_method(*method_text) : split->main_method;
    if (!method) throw bad_request("paymentMethod must be CASH, UPI or CARD");
    auto collected = collected_paise(body);
    if (split && collected && *collected != split->total) throw bad_request("amount must be the sum of the payments");
    // The revision the terminal took the payment on: informative only, the amount decides.
    auto revision = in::optional_integer(body, "revision");
    if (revision && *revision < 0) throw bad_request("revision must be a whole number from 0");
    return run_change(app, req, "/complete-payment", true, [&](db::Connection& c) {
      auto order = lock_table_then_order(c, req.param("id"));
      if (collected) check_collected(order, *collected);
      // Parts that do not add up to the bill (a payment taken here, not one collected offline) are refused.
      if (split && order.status == OrderStatus::pending && split->total != to_paise(order.final_amount))
        throw bad_request("The payments must add up to the bill, " + format_rupees(to_paise(order.final_amount)));
      complete_locked(c, app, order, *method, now_ms(), split ? std::optional(split->parts_json) : std::nullopt);
    });
  });

  // A kitchen ticket was printed: for the whole order, or for the quantities of the menu items it names (each
  // item's lines in order take what the ticket covered; printed counts never go down).
  routes.add("POST", "/orders/:id/kot-printed", {Rule::order_taker, order_record}, [&app](ApiRequest& req) {
    auto covered = kot_coverage(req);
    return run_change(app, req, "/kot-printed", true, [&](db::Connection& c) {
      auto order = locked_order(c, req.param("id"));
      const std::string rid = order.restaurant_id, order_id = order.id;
      std::int64_t changed = 0;
      if (!covered) {
        changed = c.execute(
            "UPDATE order_items SET kot_printed_quantity = quantity "
            "WHERE restaurant_id = $1 AND order_id = $2 AND kot_printed_quantity <> quantity",
            {v(rid), v(order_id)});
      } else {
        auto left = *covered;
        for (const auto& line :
             c.query("SELECT position, menu_item_id, quantity, kot_printed_quantity, note FROM order_items "
                     "WHERE restaurant_id = $1 AND order_id = $2 ORDER BY position",
                     {v(rid), v(order_id)})) {
          std::int64_t take = 0;
          bool named = false;
          auto take_from = [&](std::int64_t& pool) {
            named = true;
            const std::int64_t t = std::min(line.i64(2) - take, pool);
            pool -= t;
            take += t;
          };
          if (auto it = left.dishes.find(DishKey{line.text(1), line.text(4)}); it != left.dishes.end())
            take_from(it->second);
          if (auto it = left.items.find(line.text(1)); it != left.items.end()) take_from(it->second);
          if (!named) continue;
          if (take > line.i64(3))
            changed += c.execute(
                "UPDATE order_items SET kot_printed_quantity = $4 WHERE restaurant_id = $1 AND order_id = $2 "
                "AND position = $3",
                {v(rid), v(order_id), v(line.i64(0)), v(take)});
        }
      }
      if (changed > 0)
        c.execute("UPDATE orders SET revision = revision + 1 WHERE restaurant_id = $1 AND id = $2",
                  {v(rid), v(order_id)});
    });
  });

  routes.add("POST", "/orders/:id/transfer", {Rule::order_taker, order_record}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto new_table = in::required_id(body, "newTableId");
    return run_change(app, req, "/transfer", true, [&](db::Connection& c) {
      auto order = views::load_order_row(c, req.param("id"));
      const std::string rid = order.restaurant_id, order_id = order.id, old_table = order.table_id;
      // Lock both tables in a fixed order so two transfers cannot deadlock, then the order. Its old table may
      // have been deleted meanwhile.
      auto first = std::min(old_table, new_table), second = std::max(old_table, new_table);
      c.execute(kTableLock, {v(rid), v(first)});
      if (c.execute(kTableLock, {v(rid), v(second)}) == 0 && second == new_table) throw not_found("Table not found");
      auto target = c.query("SELECT number, status FROM dining_tables WHERE restaurant_id = $1 AND id = $2",
                            {v(rid), v(new_table)});
      if (target.empty()) throw not_found("Table not found");
      if (needs_row_locks(c)) {
        c.execute(kOrderLock, {v(order_id)});
        order = views::load_order_row(c, order_id);
        if (order.table_id != old_table)
          throw db::DbError(db::DbError::Kind::retryable, "order moved during the transfer");
      }
      if (order.status != OrderStatus::pending) throw conflict("Only an open order can be transferred");
      if (new_table == old_table) throw conflict("The order is already on this table");
      bool busy = !c.query("SELECT 1 FROM orders WHERE restaurant_id = $1 AND table_id = $2 AND status = 'PENDING'",
                           {v(rid), v(new_table)})
                       .empty();
      if (parse_table_status(target[0].text(1)) != TableStatus::empty || busy)
        throw conflict("The target table is not empty");
      const std::int64_t now = now_ms();
      c.execute(
          "UPDATE orders SET table_id = $3, table_number = $4, updated_at = $5, revision = revision + 1 "
          "WHERE restaurant_id = $1 AND id = $2",
          {v(rid), v(order_id), v(new_table), v(target[0].text(0)), v(now)});
      free_table(c, rid, old_table, order_id, now);
      c.execute(
          "UPDATE dining_tables SET status = 'OCCUPIED', current_order_id = $3, updated_at = $4 "
          "WHERE restaurant_id = $1 AND id = $2",
          {v(rid), v(new_table), v(order_id), v(now)});
    });
  });

  // Deleting cancels: the order leaves the lists and the sales, and is kept as cancelled with its bill number and
  // reason. Staff may delete only where the restaurant lets them void; dishes the kitchen has need a reason.
  routes.add("DELETE", "/orders/:id", {Rule::order_taker, order_record}, [&app](ApiRequest& req) {
    const voids::Actor actor = voids::Actor::of(req.caller());
    return run_change(app, req, "", false, [&](db::Connection& c) {
      // Read under lock: a payment committed meanwhile must leave the ledger with the order.
      auto order = lock_table_then_order(c, req.param("id"));
      const std::string rid = order.restaurant_id, order_id = order.id;
      const std::int64_t now = now_ms();
      std::vector<voids::VoidedLine> kitchen_has;
      for (const auto& r : c.query("SELECT menu_item_id, name, kot_printed_quantity, price, note FROM order_items "
                                   "WHERE restaurant_id = $1 AND order_id = $2 AND kot_printed_quantity > 0 "
                                   "ORDER BY position",
                                   {v(rid), v(order_id)}))
        kitchen_has.push_back({r.text(0), r.text(1), r.i64(2), r.f64(3), r.text(4)});
      if (actor.role == Role::staff && !voids::staff_may_void(c, rid))
        throw forbidden(kitchen_has.empty() ? "Staff members may not do this" : voids::kStaffRefused);
      std::optional<std::string> reason;
      if (!req.body.empty()) reason = voids::reason_of(in::object_body(req));
      if (!kitchen_has.empty()) {
        const std::string& why = voids::require_reason(reason);
        const voids::OrderRef ref{order_id, order.table_number, order.bill_number};
        for (const auto& line : kitchen_has) voids::record(c, rid, ref, line, why, actor, now);
      }
      if (order.status == OrderStatus::completed)
        ledger::record_sale(c, rid, order_id, -1, app.settings.utc_offset_minutes);
      c.execute("DELETE FROM orders WHERE restaurant_id = $1 AND id = $2", {v(rid), v(order_id)});
      // Remembered, so that a terminal replaying a change of it does not bring it back, and kept as cancelled.
      c.execute(
          "INSERT INTO deleted_orders (restaurant_id, id, deleted_at, bill_number, table_number, final_amount, reason, "
          "user_name) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (restaurant_id, id) DO NOTHING",
          {v(rid), v(order_id), v(now), v(order.bill_number), v(order.table_number), v(order.final_amount), v(reason),
           v(actor.name)});
      free_table(c, rid, order.table_id, order_id, now);
    });
  });
}

}  // namespace zk::service::orders

/*
 * Turns database rows into the JSON sent to clients, and cuts order lists into pages. Each row
 * type pairs a column list with a from_row that takes the cells in the same order, so the two must
 * change together, and a query must use the table alias its list is written with. Small records
 * become json objects, while orders are written straight to text after their lines have been
 * fetched and grouped by order id. Order pages run from newest to oldest by creation time and then
 * bill number, and a cursor carries that pair from one page to the next.
 */
#include "service/resources/views.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "service/core/time_util.h"

namespace zk::service::views {

using db::v;

// Keeps the key in the answer with a null value, unlike the optional fields below that are left
// out when unset.
static json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

const char* const RestaurantRow::kColumns =
    "r.id, r.name, r.address, r.phone, r.gst_number, r.gst_percentage, r.created_at, r.updated_at, r.upi_id, "
    "r.rounding_mode, r.short_code, r.staff_may_void, r.quick_notes";
// Each read takes the next cell, so position alone ties a value to its field. Swapping two text
// columns, such as name and address, would compile and load without an error.
RestaurantRow RestaurantRow::from_row(const db::Row& row) {
  db::Cells c(row);
  RestaurantRow r;
  r.id = c.text();
  r.name = c.text();
  r.address = c.text();
  r.phone = c.text();
  r.gst_number = c.text();
  r.gst_percentage = c.opt_f64();
  r.created_at = c.i64();
  r.updated_at = c.i64();
  r.upi_id = c.opt_text();
  // An unknown mode falls back to no rounding, so the restaurant still loads.
  r.rounding_mode = parse_rounding_mode(c.text()).value_or(RoundingMode::kNone);
  r.short_code = c.opt_text();
  r.staff_may_void = c.flag();
  // Written by this service only; anything else reads as none.
  auto notes = json::parse(c.text(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text parses to a discarded value, which is not an array, so the
  // notes stay empty. Inside an array, elements that are not strings are skipped.
  if (notes.is_array())
    for (const auto& n : notes)
      if (n.is_string()) r.quick_notes.push_back(n.get<std::string>());
  return r;
}

// The GST fields go out under both a camelCase and a snake_case key; a change to one spelling must
// be made to the other.
json restaurant_json(const RestaurantRow& r) {
  json j{{"id", r.id},
         {"name", r.name},
         {"address", r.address},
         {"phone", r.phone},
         {"gstNumber", r.gst_number},
         {"gst_number", r.gst_number},
         {"createdAt", iso_utc(r.created_at)},
         {"updatedAt", iso_utc(r.updated_at)}};
  // Both keys are absent when no percentage is set, while upiId and shortCode are sent as null.
  if (r.gst_percentage) {
    j["gstPercentage"] = *r.gst_percentage;
    j["gst_percentage"] = *r.gst_percentage;
  }
  j["upiId"] = nullable(r.upi_id);
  j["roundingMode"] = rounding_mode_name(r.rounding_mode);
  j["shortCode"] = nullable(r.short_code);
  j["staffMayVoid"] = r.staff_may_void;
  j["quickNotes"] = r.quick_notes;
  return j;
}

const char* const TableRow::kColumns =
    "t.id, t.restaurant_id, t.number, t.capacity, t.status, t.current_order_id, t.created_at, t.updated_at";
TableRow TableRow::from_row(const db::Row& row) {
  db::Cells c(row);
  TableRow t;
  t.id = c.text();
  t.restaurant_id = c.text();
  t.number = c.text();
  t.capacity = c.i64();
  // An unrecognised status reads as empty rather than failing the whole list.
  t.status = parse_table_status(c.text()).value_or(TableStatus::empty);
  t.current_order_id = c.opt_text();
  t.created_at = c.i64();
  t.updated_at = c.i64();
  return t;
}

json table_json(const TableRow& t) {
  auto current = nullable(t.current_order_id);
  return json{{"id", t.id},
              {"restaurantId", t.restaurant_id},
              {"number", t.number},
              {"capacity", t.capacity},
              {"status", to_text(t.status)},
              {"currentOrderId", current},
              {"current_order_id", current},
              {"createdAt", iso_utc(t.created_at)},
              {"created_at", iso_utc(t.created_at)},
              {"updatedAt", iso_utc(t.updated_at)}};
}

const char* const CategoryRow::kColumns = "c.id, c.restaurant_id, c.name, c.created_at, c.updated_at";
CategoryRow CategoryRow::from_row(const db::Row& row) {
  db::Cells c(row);
  CategoryRow k;
  k.id = c.text();
  k.restaurant_id = c.text();
  k.name = c.text();
  k.created_at = c.i64();
  k.updated_at = c.i64();
  return k;
}

json category_json(const CategoryRow& k) {
  return json{{"id", k.id},
              {"restaurantId", k.restaurant_id},
              {"name", k.name},
              {"createdAt", iso_utc(k.created_at)},
              {"updatedAt", iso_utc(k.updated_at)}};
}

// The last column belongs to the category, so a query using this list must join the category under
// the alias c besides the item under m.
const char* const MenuItemRow::kColumns =
    "m.id, m.restaurant_id, m.category_id, m.name, m.price, m.image, m.description, m.is_available, m.created_at, "
    "m.updated_at, c.name";
MenuItemRow MenuItemRow::from_row(const db::Row& row) {
  db::Cells c(row);
  MenuItemRow m;
  m.id = c.text();
  m.restaurant_id = c.text();
  m.category_id = c.text();
  m.name = c.text();
  m.price = c.f64();
  m.image = c.text();
  m.description = c.text();
  m.is_available = c.flag();
  m.created_at = c.i64();
  m.updated_at = c.i64();
  m.category_name = c.text();
  return m;
}

// The nested category is built from the item's own category_id and the joined name, so it needs no
// query of its own.
json menu_item_json(const MenuItemRow& m) {
  return json{{"id", m.id},
              {"restaurantId", m.restaurant_id},
              {"categoryId", m.category_id},
              {"category", {{"id", m.category_id}, {"name", m.category_name}}},
              {"name", m.name},
              {"price", m.price},
              {"image", m.image},
              {"description", m.description},
              {"isAvailable", m.is_available},
              {"createdAt", iso_utc(m.created_at)},
              {"updatedAt", iso_utc(m.updated_at)}};
}

const char* const CouponRow::kColumns =
    "k.id, k.restaurant_id, k.code, k.discount_percentage, k.is_active, k.created_at, k.updated_at";
CouponRow CouponRow::from_row(const db::Row& row) {
  db::Cells c(row);
  CouponRow k;
  k.id = c.text();
  k.restaurant_id = c.text();
  k.code = c.text();
  k.discount_percentage = c.f64();
  k.is_active = c.flag();
  k.created_at = c.i64();
  k.updated_at = c.i64();
  return k;
}

json coupon_json(const CouponRow& k) {
  return json{{"id", k.id},
              {"restaurantId", k.restaurant_id},
              {"code", k.code},
              {"discountPercentage", k.discount_percentage},
              {"isActive", k.is_active},
              {"createdAt", iso_utc(k.created_at)},
              {"updatedAt", iso_utc(k.updated_at)}};
}

// The CASE yields 1 only for a pending order whose table row no longer exists in the same
// restaurant; it becomes needs_table. Where the two tax parts were not stored, each is taken as
// half the tax: a tax_amount of 10 gives 5 and 5.
const char* const OrderRow::kColumns =
    "o.id, o.restaurant_id, o.table_id, o.table_number, o.status, o.coupon_code, o.total_amount, o.discount_amount, "
    "o.tax_amount, o.final_amount, o.gst_percentage, o.bill_number, o.payment_method, o.created_at, o.updated_at, "
    "o.completed_at, o.revision, CASE WHEN o.status <> 'PENDING' THEN 0 WHEN EXISTS (SELECT 1 FROM dining_tables dt "
    "WHERE dt.restaurant_id = o.restaurant_id AND dt.id = o.table_id) THEN 0 ELSE 1 END, "
    "COALESCE(o.cgst_amount, o.tax_amount / 2), COALESCE(o.sgst_amount, o.tax_amount / 2), o.round_off_amount, "
    "o.payments";
OrderRow OrderRow::from_row(const db::Row& row) {
  db::Cells c(row);
  OrderRow o;
  o.id = c.text();
  o.restaurant_id = c.text();
  o.table_id = c.text();
  o.table_number = c.text();
  // Only open and paid orders are stored; anything else counts as paid, never reopened.
  o.status = parse_order_status(c.text()).value_or(OrderStatus::completed);
  o.coupon_code = c.opt_text();
  o.total_amount = c.f64();
  o.discount_amount = c.f64();
  o.tax_amount = c.f64();
  o.final_amount = c.f64();
  o.gst_percentage = c.f64();
  o.bill_number = c.i64();
  auto method = c.opt_text();
  if (method) o.payment_method = parse_payment_method(*method);
  o.created_at = c.i64();
  o.updated_at = c.i64();
  o.completed_at = c.opt_i64();
  o.revision = c.i64();
  o.needs_table = c.flag();
  o.cgst_amount = c.f64();
  o.sgst_amount = c.f64();
  o.round_off_amount = c.f64();
  // Kept as JSON text and not parsed here; write_order copies it into the answer unchanged.
  o.payments = c.opt_text();
  return o;
}

OrderRows order_rows(const db::Rows& rows) {
  OrderRows out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(OrderRow::from_row(r));
  return out;
}

namespace {

// Orders are the largest answers (a busy day holds hundreds), so they are written as JSON text directly.
class JsonWriter {
 public:
  // Only a reference is kept, so the string must outlive the writer.
  explicit JsonWriter(std::string& out) : out_(out) {}
  // Writes the separating comma, the key and the colon, then returns the writer so that the value
  // is chained on. The value methods add no comma themselves: key("id").text("a") followed by
  // key("n").integer(1) gives "id":"a","n":1. Keys are not escaped, so they must be plain
  // literals.
  JsonWriter& key(const char* k) {
    comma();
    out_ += '"';
    out_ += k;
    out_ += "\":";
    fresh_ = false;
    return *this;
  }
  void text(const std::string& s) {
    out_ += '"';
    // Read as unsigned, because where char is signed the bytes of non-ASCII UTF-8 are negative and
    // would fall into the control character branch below.
    for (unsigned char c : s) {
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            // Bytes from 0x80 up are copied as they are, so the text must already be valid UTF-8.
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }
  void text_or_null(const std::optional<std::string>& s) { s ? text(*s) : null(); }
  void number(double d) {
    char buf[32];
    // Gives the shortest digits that read back as the same double, whatever the locale: 0.1 is
    // written as 0.1. That takes at most 24 characters, so 32 are enough. The value must be
    // finite, as JSON has no form for infinity or NaN.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    out_.append(buf, end);
  }
  void integer(std::int64_t n) { out_ += std::to_string(n); }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void null() { out_ += "null"; }
  // JSON text this service wrote itself.
  void raw(const std::string& json_text) { out_ += json_text; }
  void begin_object() {
    out_ += '{';
    fresh_ = true;
  }
  // Clearing the flag makes the closed object count as a value of its parent, so whatever follows
  // gets a comma. This is why one flag is enough for any depth of nesting, even after an empty
  // array.
  void end_object() {
    out_ += '}';
    fresh_ = false;
  }
  void begin_array() {
    out_ += '[';
    fresh_ = true;
  }
  void end_array() {
    out_ += ']';
    fresh_ = false;
  }
  // Array values have no key to place the comma, so this must be called before each of them, as
  // write_line and write_order do.
  void element() { comma(); }

 private:
  void comma() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }
  std::string& out_;
  // True only right after an opening bracket or at the very start, where no comma may be written.
  bool fresh_ = true;
};

// One line of an order.
struct LineRow {
  // These columns carry no alias, since the lines are read from order_items alone.
  static const char* const kColumns;
  std::string order_id, id, menu_item_id, name, image, category_id, category_name;
  double price = 0;
  std::int64_t quantity = 0, kot_printed_quantity = 0;
  std::string note;
  static LineRow from_row(const db::Row& row) {
    db::Cells c(row);
    LineRow l;
    l.order_id = c.text();
    l.id = c.text();
    l.menu_item_id = c.text();
    l.name = c.text();
    l.image = c.text();
    l.category_id = c.text();
    l.category_name = c.text();
    l.price = c.f64();
    l.quantity = c.i64();
    l.kot_printed_quantity = c.i64();
    l.note = c.text();
    return l;
  }
};
const char* const LineRow::kColumns =
    "order_id, id, menu_item_id, name, image, category_id, category_name, price, quantity, kot_printed_quantity, "
    "note";

// The nested menuItem and its category come from the line's own columns, not from the menu, so the
// line shows what was stored with the order.
void write_line(JsonWriter& w, const LineRow& l) {
  w.element();
  w.begin_object();
  w.key("id").text(l.id);
  w.key("orderId").text(l.order_id);
  w.key("menuItemId").text(l.menu_item_id);
  w.key("menuItem").begin_object();
  w.key("id").text(l.menu_item_id);
  w.key("name").text(l.name);
  w.key("image").text(l.image);
  w.key("category").begin_object();
  w.key("id").text(l.category_id);
  w.key("name").text(l.category_name);
  w.end_object();
  w.end_object();
  w.key("menuItemName").text(l.name);
  w.key("name").text(l.name);
  w.key("price").number(l.price);
  w.key("quantity").integer(l.quantity);
  w.key("kotPrintedQuantity").integer(l.kot_printed_quantity);
  // Left out when empty, so clients must not expect the key on every line.
  if (!l.note.empty()) w.key("note").text(l.note);
  w.end_object();
}

// The lines are borrowed pointers and must stay valid during the call. An empty vector gives
// "items":[].
void write_order(JsonWriter& w, const OrderRow& o, const std::vector<const LineRow*>& lines) {
  w.element();
  w.begin_object();
  w.key("id").text(o.id);
  w.key("restaurantId").text(o.restaurant_id);
  w.key("tableId").text(o.table_id);
  w.key("table").begin_object();
  w.key("id").text(o.table_id);
  w.key("number").text(o.table_number);
  w.end_object();
  w.key("tableNumber").text(o.table_number);
  w.key("status").text(to_text(o.status));
  w.key("couponCode").text_or_null(o.coupon_code);
  // Paired with `amounts` by index, and each amount is written under both spellings. Another
  // amount needs an entry at the same place in both arrays and a higher loop bound.
  const std::pair<const char*, const char*> names[] = {{"totalAmount", "total_amount"},
                                                       {"discountAmount", "discount_amount"},
                                                       {"taxAmount", "tax_amount"},
                                                       {"finalAmount", "final_amount"}};
  const double amounts[] = {o.total_amount, o.discount_amount, o.tax_amount, o.final_amount};
  for (size_t i = 0; i < 4; ++i) {
    w.key(names[i].first).number(amounts[i]);
    w.key(names[i].second).number(amounts[i]);
  }
  w.key("cgstAmount").number(o.cgst_amount);
  w.key("sgstAmount").number(o.sgst_amount);
  w.key("roundOffAmount").number(o.round_off_amount);
  w.key("gstPercentage").number(o.gst_percentage);
  w.key("billNumber").integer(o.bill_number);
  w.key("bill_number").integer(o.bill_number);
  // Worked out once for both spellings; an order without a payment method gets null under each.
  const std::optional<std::string> method =
      o.payment_method ? std::optional<std::string>(to_text(*o.payment_method)) : std::nullopt;
  w.key("paymentMethod").text_or_null(method);
  w.key("payment_method").text_or_null(method);
  const std::string created = iso_utc(o.created_at);
  w.key("createdAt").text(created);
  w.key("created_at").text(created);
  w.key("updatedAt").text(iso_utc(o.updated_at));
  if (o.completed_at) w.key("completedAt").text(iso_utc(*o.completed_at));
  w.key("revision").integer(o.revision);
  // An open order whose table was deleted meanwhile: it waits for a transfer to a table.
  if (o.needs_table) w.key("needsTable").boolean(true);
  if (o.payments) w.key("payments").raw(*o.payments);
  w.key("items").begin_array();
  for (const auto* line : lines) write_line(w, *line);
  w.end_array();
  w.end_object();
}

}  // namespace

// Fetches the lines of all the given orders, groups them, then writes the orders in the sequence
// they were passed. The restaurant filters the lines, so all the orders must belong to it; one
// from elsewhere would appear without items. An empty list runs no query and gives [].
std::string orders_json_text(db::Connection& c, const std::string& restaurant_id, const OrderRows& orders) {
  // Lines in batches of a fixed size, so one prepared statement serves every batch.
  constexpr size_t kBatch = 64;
  // Built on the first call and then reused. $1 is the restaurant, so the ids take $2 to $65.
  static const std::string sql = [] {
    std::string s =
        std::string("SELECT ") + LineRow::kColumns + " FROM order_items WHERE restaurant_id = $1 AND order_id IN (";
    for (size_t i = 0; i < kBatch; ++i) s += (i ? ", $" : "$") + std::to_string(i + 2);
    return s + ") ORDER BY order_id, position";
  }();
  std::vector<LineRow> lines;
  auto add_lines = [&lines](const db::Rows& rows) {
    for (const auto& row : rows) lines.push_back(LineRow::from_row(row));
  };
  // A single order has its own short statement instead of a batch padded with 63 nulls.
  if (orders.size() == 1) {
    add_lines(c.query(std::string("SELECT ") + LineRow::kColumns +
                          " FROM order_items WHERE restaurant_id = $1 AND order_id = $2 ORDER BY position",
                      {v(restaurant_id), v(orders[0].id)}));
  } else {
    // The last batch is padded with NULL, which matches no row in an IN list. For 100 orders the
    // first batch carries 64 ids, the second 36 ids and 28 nulls.
    for (size_t start = 0; start < orders.size(); start += kBatch) {
      db::Params p{v(restaurant_id)};
      for (size_t i = 0; i < kBatch; ++i) {
        size_t k = start + i;
        p.push_back(k < orders.size() ? v(orders[k].id) : db::kNull);
      }
      add_lines(c.query(sql, p));
    }
  }
  // Pointers are taken only once all lines are loaded, because a growing vector would move its
  // elements and leave them dangling. Each group keeps the position order of the query.
  std::unordered_map<std::string, std::vector<const LineRow*>> by_order;
  for (const auto& line : lines) by_order[line.order_id].push_back(&line);
  std::string out;
  // Only a size estimate to save reallocations; longer output still fits, as the string grows.
  out.reserve(orders.size() * 1800);
  JsonWriter w(out);
  w.begin_array();
  static const std::vector<const LineRow*> kNone;
  for (const auto& o : orders) {
    auto it = by_order.find(o.id);
    write_order(w, o, it == by_order.end() ? kNone : it->second);
  }
  w.end_array();
  return out;
}

// Parses the written text, so this form and the text form cannot drift apart.
json orders_json(db::Connection& c, const std::string& restaurant_id, const OrderRows& orders) {
  return json::parse(orders_json_text(c, restaurant_id, orders));
}

// Loads the order first, which throws if it is missing and supplies the restaurant needed to fetch
// its lines.
std::string order_json_text(db::Connection& c, const std::string& id) {
  OrderRows one{load_order_row(c, id)};
  auto text = orders_json_text(c, one[0].restaurant_id, one);
  return text.substr(1, text.size() - 2);  // the one element of the list
}

// Expects the creation time, a dot and the bill number, such as 1700000000000.42. Text with either
// side empty is refused, and so is anything over 40 characters; two 19-digit numbers and the dot
// need 39.
std::optional<OrderCursor> parse_cursor(const std::string& text) {
  auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size() || text.size() > 40) return std::nullopt;
  OrderCursor c{};
  auto a = std::from_chars(text.data(), text.data() + dot, c.created_at);
  auto b = std::from_chars(text.data() + dot + 1, text.data() + text.size(), c.bill_number);
  // from_chars stops at the first character it cannot use, so the end pointers are checked too:
  // 17x.42 would otherwise pass as 17 and 42.
  if (a.ec != std::errc() || a.ptr != text.data() + dot || b.ec != std::errc() || b.ptr != text.data() + text.size())
    return std::nullopt;
  return c;
}

// The exact inverse of parse_cursor; a change of format must be made in both.
std::string cursor_text(const OrderCursor& c) {
  return std::to_string(c.created_at) + "." + std::to_string(c.bill_number);
}

// In a newest-first list, coming after means being older, or equally old with a lower bill number.
// After the cursor 500.7 come (500, 6) and (499, 9), but not (500, 7) itself, so no order is
// repeated. The WHERE and ORDER BY of page_orders follow the same rule and must change with it.
bool comes_after(const OrderRow& o, const OrderCursor& c) {
  return o.created_at < c.created_at || (o.created_at == c.created_at && o.bill_number < c.bill_number);
}

// Needs rows already sorted newest first. A next cursor is set only when a further row is really
// there: with a limit of 2, rows A, B and C give A and B with the cursor of B, while A and B alone
// give no cursor.
OrderPage page_of(OrderRows sorted, const std::optional<OrderCursor>& after, std::size_t limit) {
  OrderPage page;
  // Without this return the first row would find the page already full and call back() on an empty
  // vector.
  if (limit == 0) return page;
  for (auto& o : sorted) {
    if (after && !comes_after(o, *after)) continue;
    if (page.rows.size() == limit) {
      // The cursor names the last row kept, not the one just met, because the next page starts
      // strictly after it.
      const auto& last = page.rows.back();
      page.next_cursor = cursor_text({last.created_at, last.bill_number});
      break;
    }
    page.rows.push_back(std::move(o));
  }
  return page;
}

// Covers creation times from `from` up to but not including `to`. A missing status is bound as an
// empty string, which switches that filter off.
OrderPage page_orders(db::Connection& c, const std::string& rid, std::int64_t from, std::int64_t to,
                      std::optional<OrderStatus> status, const std::optional<OrderCursor>& after, std::size_t limit) {
  // With no cursor the start time is the largest possible value. Every row below `to` is earlier
  // than that, so the bill number of 0 is never compared.
  const OrderCursor start = after.value_or(OrderCursor{std::numeric_limits<std::int64_t>::max(), 0});
  auto rows = c.query(std::string("SELECT ") + OrderRow::kColumns +
                          " FROM orders o WHERE o.restaurant_id = $1 AND o.created_at >= $2 AND o.created_at < $3 "
                          "AND ($4 = '' OR o.status = $4) AND (o.created_at < $5 OR (o.created_at = $5 AND "
                          "o.bill_number < $6)) ORDER BY o.created_at DESC, o.bill_number DESC LIMIT $7",
                      {v(rid), v(from), v(to), v(status ? to_text(*status) : ""), v(start.created_at),
                       v(start.bill_number), v(static_cast<std::int64_t>(limit + 1))});
  // The query has already applied the cursor, so none is passed here. It also fetched one row
  // beyond the limit, 21 for a limit of 20, and that extra row tells page_of that another page
  // exists.
  return page_of(order_rows(rows), std::nullopt, limit);
}

// Looks the order up by id alone; a caller that must keep to one restaurant has to compare the
// restaurant_id of the returned row.
OrderRow load_order_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(std::string("SELECT ") + OrderRow::kColumns + " FROM orders o WHERE o.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Order not found");
  return OrderRow::from_row(rows[0]);
}

}  // namespace zk::service::views

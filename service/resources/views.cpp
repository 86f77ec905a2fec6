#include "service/resources/views.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "service/core/time_util.h"

namespace zk::service::views {

using db::v;

const char* const kRestaurantColumns =
    "r.id, r.name, r.address, r.phone, r.gst_number, r.gst_percentage, r.created_at, r.updated_at, r.upi_id, "
    "r.rounding_mode";
const char* const kTableColumns =
    "t.id, t.restaurant_id, t.number, t.capacity, t.status, t.current_order_id, t.created_at, t.updated_at";
const char* const kCategoryColumns = "c.id, c.restaurant_id, c.name, c.created_at, c.updated_at";
const char* const kMenuItemColumns =
    "m.id, m.restaurant_id, m.category_id, m.name, m.price, m.image, m.description, m.is_available, m.created_at, "
    "m.updated_at, c.name";
const char* const kCouponColumns =
    "k.id, k.restaurant_id, k.code, k.discount_percentage, k.is_active, k.created_at, k.updated_at";
const char* const kOrderColumns =
    "o.id, o.restaurant_id, o.table_id, o.table_number, o.status, o.coupon_code, o.total_amount, o.discount_amount, "
    "o.tax_amount, o.final_amount, o.gst_percentage, o.bill_number, o.payment_method, o.created_at, o.updated_at, "
    "o.completed_at, o.revision, CASE WHEN o.status <> 'PENDING' THEN 0 WHEN EXISTS (SELECT 1 FROM dining_tables dt "
    "WHERE dt.restaurant_id = o.restaurant_id AND dt.id = o.table_id) THEN 0 ELSE 1 END, "
    "COALESCE(o.cgst_amount, o.tax_amount / 2), COALESCE(o.sgst_amount, o.tax_amount / 2), o.round_off_amount";

static json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json restaurant_json(const db::Row& r) {
  json j{{"id", r.text(0)},          {"name", r.text(1)},       {"address", r.text(2)},
         {"phone", r.text(3)},       {"gstNumber", r.text(4)},  {"gst_number", r.text(4)},
         {"createdAt", iso_utc(r.i64(6))}, {"updatedAt", iso_utc(r.i64(7))}};
  if (!r.is_null(5)) {
    j["gstPercentage"] = r.f64(5);
    j["gst_percentage"] = r.f64(5);
  }
  j["upiId"] = r.is_null(8) ? json(nullptr) : json(r.text(8));
  j["roundingMode"] = r.text(9);
  return j;
}

json table_json(const db::Row& r) {
  auto current = nullable(r.opt_text(5));
  return json{{"id", r.text(0)},
              {"restaurantId", r.text(1)},
              {"number", r.text(2)},
              {"capacity", r.i64(3)},
              {"status", r.text(4)},
              {"currentOrderId", current},
              {"current_order_id", current},
              {"createdAt", iso_utc(r.i64(6))},
              {"created_at", iso_utc(r.i64(6))},
              {"updatedAt", iso_utc(r.i64(7))}};
}

json category_json(const db::Row& r) {
  return json{{"id", r.text(0)},
              {"restaurantId", r.text(1)},
              {"name", r.text(2)},
              {"createdAt", iso_utc(r.i64(3))},
              {"updatedAt", iso_utc(r.i64(4))}};
}

json menu_item_json(const db::Row& r) {
  return json{{"id", r.text(0)},
              {"restaurantId", r.text(1)},
              {"categoryId", r.text(2)},
              {"category", {{"id", r.text(2)}, {"name", r.text(10)}}},
              {"name", r.text(3)},
              {"price", r.f64(4)},
              {"image", r.text(5)},
              {"description", r.text(6)},
              {"isAvailable", r.i64(7) != 0},
              {"createdAt", iso_utc(r.i64(8))},
              {"updatedAt", iso_utc(r.i64(9))}};
}

json coupon_json(const db::Row& r) {
  return json{{"id", r.text(0)},
              {"restaurantId", r.text(1)},
              {"code", r.text(2)},
              {"discountPercentage", r.f64(3)},
              {"isActive", r.i64(4) != 0},
              {"createdAt", iso_utc(r.i64(5))},
              {"updatedAt", iso_utc(r.i64(6))}};
}

namespace {

// Orders are the largest answers (a busy day holds hundreds), so they are written as JSON text directly.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}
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
    for (unsigned char c : s) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }
  void text_or_null(const std::optional<std::string>& s) { s ? text(*s) : null(); }
  void number(double d) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    out_.append(buf, end);
  }
  void integer(std::int64_t n) { out_ += std::to_string(n); }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void null() { out_ += "null"; }
  void begin_object() {
    out_ += '{';
    fresh_ = true;
  }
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
  void element() { comma(); }

 private:
  void comma() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }
  std::string& out_;
  bool fresh_ = true;
};

const char* const kItemColumns =
    "order_id, id, menu_item_id, name, image, category_id, category_name, price, quantity, kot_printed_quantity";

// r: kItemColumns
void write_item(JsonWriter& w, const db::Row& r) {
  w.element();
  w.begin_object();
  w.key("id").text(r.text(1));
  w.key("orderId").text(r.text(0));
  w.key("menuItemId").text(r.text(2));
  w.key("menuItem").begin_object();
  w.key("id").text(r.text(2));
  w.key("name").text(r.text(3));
  w.key("image").text(r.text(4));
  w.key("category").begin_object();
  w.key("id").text(r.text(5));
  w.key("name").text(r.text(6));
  w.end_object();
  w.end_object();
  w.key("menuItemName").text(r.text(3));
  w.key("name").text(r.text(3));
  w.key("price").number(r.f64(7));
  w.key("quantity").integer(r.i64(8));
  w.key("kotPrintedQuantity").integer(r.i64(9));
  w.end_object();
}

// r: kOrderColumns
void write_order(JsonWriter& w, const db::Row& r, const std::vector<const db::Row*>& items) {
  w.element();
  w.begin_object();
  w.key("id").text(r.text(0));
  w.key("restaurantId").text(r.text(1));
  w.key("tableId").text(r.text(2));
  w.key("table").begin_object();
  w.key("id").text(r.text(2));
  w.key("number").text(r.text(3));
  w.end_object();
  w.key("tableNumber").text(r.text(3));
  w.key("status").text(r.text(4));
  w.key("couponCode").text_or_null(r.opt_text(5));
  const char* amounts[][2] = {{"totalAmount", "total_amount"},
                              {"discountAmount", "discount_amount"},
                              {"taxAmount", "tax_amount"},
                              {"finalAmount", "final_amount"}};
  for (size_t i = 0; i < 4; ++i) {
    w.key(amounts[i][0]).number(r.f64(6 + i));
    w.key(amounts[i][1]).number(r.f64(6 + i));
  }
  w.key("cgstAmount").number(r.f64(18));
  w.key("sgstAmount").number(r.f64(19));
  w.key("roundOffAmount").number(r.f64(20));
  w.key("gstPercentage").number(r.f64(10));
  w.key("billNumber").integer(r.i64(11));
  w.key("bill_number").integer(r.i64(11));
  w.key("paymentMethod").text_or_null(r.opt_text(12));
  w.key("payment_method").text_or_null(r.opt_text(12));
  const std::string created = iso_utc(r.i64(13));
  w.key("createdAt").text(created);
  w.key("created_at").text(created);
  w.key("updatedAt").text(iso_utc(r.i64(14)));
  if (!r.is_null(15)) w.key("completedAt").text(iso_utc(r.i64(15)));
  w.key("revision").integer(r.i64(16));
  // An open order whose table was deleted meanwhile: it waits for a transfer to a table.
  if (r.i64(17) != 0) w.key("needsTable").boolean(true);
  w.key("items").begin_array();
  for (const auto* item : items) write_item(w, *item);
  w.end_array();
  w.end_object();
}

}  // namespace

std::string orders_json_text(db::Connection& c, const std::string& restaurant_id, const db::Rows& order_rows) {
  // Lines in batches of a fixed size, so one prepared statement serves every batch.
  constexpr size_t kBatch = 64;
  static const std::string sql = [] {
    std::string s = std::string("SELECT ") + kItemColumns + " FROM order_items WHERE restaurant_id = $1 AND order_id IN (";
    for (size_t i = 0; i < kBatch; ++i) s += (i ? ", $" : "$") + std::to_string(i + 2);
    return s + ") ORDER BY order_id, position";
  }();
  db::Rows lines;
  if (order_rows.size() == 1) {
    lines = c.query(std::string("SELECT ") + kItemColumns +
                        " FROM order_items WHERE restaurant_id = $1 AND order_id = $2 ORDER BY position",
                    {v(restaurant_id), v(order_rows[0].text(0))});
  } else {
    for (size_t start = 0; start < order_rows.size(); start += kBatch) {
      db::Params p{v(restaurant_id)};
      for (size_t i = 0; i < kBatch; ++i) {
        size_t k = start + i;
        p.push_back(k < order_rows.size() ? v(order_rows[k].text(0)) : db::kNull);
      }
      auto batch = c.query(sql, p);
      for (auto& row : batch) lines.push_back(std::move(row));
    }
  }
  std::unordered_map<std::string, std::vector<const db::Row*>> by_order;
  for (const auto& line : lines) by_order[line.text(0)].push_back(&line);
  std::string out;
  out.reserve(order_rows.size() * 1800);
  JsonWriter w(out);
  w.begin_array();
  static const std::vector<const db::Row*> kNone;
  for (const auto& r : order_rows) {
    auto it = by_order.find(r.text(0));
    write_order(w, r, it == by_order.end() ? kNone : it->second);
  }
  w.end_array();
  return out;
}

json orders_json(db::Connection& c, const std::string& restaurant_id, const db::Rows& order_rows) {
  return json::parse(orders_json_text(c, restaurant_id, order_rows));
}

std::string order_json_text(db::Connection& c, const std::string& id) {
  db::Rows rows{load_order_row(c, id)};
  auto text = orders_json_text(c, rows[0].text(1), rows);
  return text.substr(1, text.size() - 2);  // the one element of the list
}


std::optional<OrderCursor> parse_cursor(const std::string& text) {
  auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size() || text.size() > 40) return std::nullopt;
  OrderCursor c{};
  auto a = std::from_chars(text.data(), text.data() + dot, c.created_at);
  auto b = std::from_chars(text.data() + dot + 1, text.data() + text.size(), c.bill_number);
  if (a.ec != std::errc() || a.ptr != text.data() + dot || b.ec != std::errc() || b.ptr != text.data() + text.size())
    return std::nullopt;
  return c;
}

std::string cursor_text(const OrderCursor& c) { return std::to_string(c.created_at) + "." + std::to_string(c.bill_number); }

bool comes_after(const db::Row& r, const OrderCursor& c) {
  return r.i64(13) < c.created_at || (r.i64(13) == c.created_at && r.i64(11) < c.bill_number);
}

OrderPage page_of(db::Rows sorted, const std::optional<OrderCursor>& after, std::size_t limit) {
  OrderPage page;
  if (limit == 0) return page;
  for (auto& r : sorted) {
    if (after && !comes_after(r, *after)) continue;
    if (page.rows.size() == limit) {
      const auto& last = page.rows.back();
      page.next_cursor = cursor_text({last.i64(13), last.i64(11)});
      break;
    }
    page.rows.push_back(std::move(r));
  }
  return page;
}

OrderPage page_orders(db::Connection& c, const std::string& rid, std::int64_t from, std::int64_t to,
                      const std::string& status, const std::optional<OrderCursor>& after, std::size_t limit) {
  const OrderCursor start = after.value_or(OrderCursor{std::numeric_limits<std::int64_t>::max(), 0});
  auto rows = c.query(std::string("SELECT ") + kOrderColumns +
                          " FROM orders o WHERE o.restaurant_id = $1 AND o.created_at >= $2 AND o.created_at < $3 "
                          "AND ($4 = '' OR o.status = $4) AND (o.created_at < $5 OR (o.created_at = $5 AND "
                          "o.bill_number < $6)) ORDER BY o.created_at DESC, o.bill_number DESC LIMIT $7",
                      {v(rid), v(from), v(to), v(status), v(start.created_at), v(start.bill_number),
                       v(static_cast<std::int64_t>(limit + 1))});
  return page_of(std::move(rows), std::nullopt, limit);
}

db::Row load_order_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(std::string("SELECT ") + kOrderColumns + " FROM orders o WHERE o.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Order not found");
  return rows[0];
}

}  // namespace zk::service::views

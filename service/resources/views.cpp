#include "service/resources/views.h"

#include <unordered_map>

#include "service/core/time_util.h"

namespace zk::service::views {

using db::v;

const char* const kRestaurantColumns =
    "r.id, r.name, r.address, r.phone, r.gst_number, r.gst_percentage, r.created_at, r.updated_at";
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
    "o.completed_at";

static json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json restaurant_json(const db::Row& r) {
  json j{{"id", r.text(0)},          {"name", r.text(1)},       {"address", r.text(2)},
         {"phone", r.text(3)},       {"gstNumber", r.text(4)},  {"gst_number", r.text(4)},
         {"createdAt", iso_utc(r.i64(6))}, {"updatedAt", iso_utc(r.i64(7))}};
  if (!r.is_null(5)) {
    j["gstPercentage"] = r.f64(5);
    j["gst_percentage"] = r.f64(5);
  }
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

static json order_base_json(const db::Row& r) {
  auto payment = nullable(r.opt_text(12));
  json j{{"id", r.text(0)},
         {"restaurantId", r.text(1)},
         {"tableId", r.text(2)},
         {"table", {{"id", r.text(2)}, {"number", r.text(3)}}},
         {"tableNumber", r.text(3)},
         {"status", r.text(4)},
         {"couponCode", nullable(r.opt_text(5))},
         {"totalAmount", r.f64(6)},
         {"total_amount", r.f64(6)},
         {"discountAmount", r.f64(7)},
         {"discount_amount", r.f64(7)},
         {"taxAmount", r.f64(8)},
         {"tax_amount", r.f64(8)},
         {"finalAmount", r.f64(9)},
         {"final_amount", r.f64(9)},
         {"gstPercentage", r.f64(10)},
         {"billNumber", r.i64(11)},
         {"bill_number", r.i64(11)},
         {"paymentMethod", payment},
         {"payment_method", payment},
         {"createdAt", iso_utc(r.i64(13))},
         {"created_at", iso_utc(r.i64(13))},
         {"updatedAt", iso_utc(r.i64(14))},
         {"items", json::array()}};
  if (!r.is_null(15)) j["completedAt"] = iso_utc(r.i64(15));
  return j;
}

static json item_json(const db::Row& r) {
  // r: order_id, id, menu_item_id, name, image, category_id, category_name, price, quantity, kot_printed_quantity
  return json{{"id", r.text(1)},
              {"orderId", r.text(0)},
              {"menuItemId", r.text(2)},
              {"menuItem",
               {{"id", r.text(2)},
                {"name", r.text(3)},
                {"image", r.text(4)},
                {"category", {{"id", r.text(5)}, {"name", r.text(6)}}}}},
              {"menuItemName", r.text(3)},
              {"name", r.text(3)},
              {"price", r.f64(7)},
              {"quantity", r.i64(8)},
              {"kotPrintedQuantity", r.i64(9)}};
}

json orders_json(db::Connection& c, const std::string& restaurant_id, const db::Rows& order_rows) {
  json out = json::array();
  std::unordered_map<std::string, size_t> index;
  for (const auto& r : order_rows) {
    index[r.text(0)] = out.size();
    out.push_back(order_base_json(r));
  }
  // Lines in batches of a fixed size, so one prepared statement serves every batch.
  constexpr size_t kBatch = 64;
  static const std::string sql = [] {
    std::string s =
        "SELECT order_id, id, menu_item_id, name, image, category_id, category_name, price, quantity, "
        "kot_printed_quantity FROM order_items WHERE restaurant_id = $1 AND order_id IN (";
    for (size_t i = 0; i < kBatch; ++i) s += (i ? ", $" : "$") + std::to_string(i + 2);
    return s + ") ORDER BY order_id, position";
  }();
  for (size_t start = 0; start < order_rows.size(); start += kBatch) {
    db::Params p{v(restaurant_id)};
    for (size_t i = 0; i < kBatch; ++i) {
      size_t k = start + i;
      p.push_back(k < order_rows.size() ? v(order_rows[k].text(0)) : db::kNull);
    }
    for (const auto& item : c.query(sql, p)) {
      auto it = index.find(item.text(0));
      if (it != index.end()) out[it->second]["items"].push_back(item_json(item));
    }
  }
  return out;
}

json order_json(db::Connection& c, const db::Row& order_row) {
  json out = order_base_json(order_row);
  for (const auto& item : c.query(
           "SELECT order_id, id, menu_item_id, name, image, category_id, category_name, price, quantity, "
           "kot_printed_quantity FROM order_items WHERE restaurant_id = $1 AND order_id = $2 ORDER BY position",
           {v(order_row.text(1)), v(order_row.text(0))}))
    out["items"].push_back(item_json(item));
  return out;
}

db::Row load_order_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(std::string("SELECT ") + kOrderColumns + " FROM orders o WHERE o.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Order not found");
  return rows[0];
}

}  // namespace zk::service::views

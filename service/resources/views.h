// Records as the protocol shows them, read from fixed column lists. Fields that readers consult under two
// spellings are sent under both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/core/enums.h"
#include "service/core/money.h"
#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service::views {

// Each record kind: its column list (the table alias in front) and the reader of a row selected with it. Both
// live side by side in views.cpp.

struct RestaurantRow {
  static const char* const kColumns;  // r.
  std::string id, name, address, phone, gst_number;
  std::optional<double> gst_percentage;  // unset: 5 % applies
  std::int64_t created_at = 0, updated_at = 0;
  std::optional<std::string> upi_id;
  RoundingMode rounding_mode = RoundingMode::kNone;
  std::optional<std::string> short_code;  // the part of staff logins that names the restaurant
  bool staff_may_void = false;            // staff may take off dishes the kitchen already has
  std::vector<std::string> quick_notes;   // notes a line can take with one touch
  static RestaurantRow from_row(const db::Row& r);
};

struct TableRow {
  static const char* const kColumns;  // t.
  std::string id, restaurant_id, number;
  std::int64_t capacity = 0;
  TableStatus status = TableStatus::empty;
  std::optional<std::string> current_order_id;
  std::int64_t created_at = 0, updated_at = 0;
  static TableRow from_row(const db::Row& r);
};

struct CategoryRow {
  static const char* const kColumns;  // c.
  std::string id, restaurant_id, name;
  std::int64_t created_at = 0, updated_at = 0;
  static CategoryRow from_row(const db::Row& r);
};

struct MenuItemRow {
  static const char* const kColumns;  // m. plus the category name as c.name
  std::string id, restaurant_id, category_id, name;
  double price = 0;
  std::string image, description;
  bool is_available = true;
  std::int64_t created_at = 0, updated_at = 0;
  std::string category_name;
  static MenuItemRow from_row(const db::Row& r);
};

struct CouponRow {
  static const char* const kColumns;  // k.
  std::string id, restaurant_id, code;
  double discount_percentage = 0;
  bool is_active = true;
  std::int64_t created_at = 0, updated_at = 0;
  static CouponRow from_row(const db::Row& r);
};

struct OrderRow {
  static const char* const kColumns;  // o. plus whether an open order lacks its table, then the GST halves
                                      // and round-off
  std::string id, restaurant_id, table_id, table_number;
  OrderStatus status = OrderStatus::pending;
  std::optional<std::string> coupon_code;
  double total_amount = 0, discount_amount = 0, tax_amount = 0, final_amount = 0, gst_percentage = 0;
  std::int64_t bill_number = 0;
  std::optional<PaymentMethod> payment_method;
  std::int64_t created_at = 0, updated_at = 0;
  std::optional<std::int64_t> completed_at;
  std::int64_t revision = 0;
  bool needs_table = false;  // open, and its table was deleted meanwhile
  double cgst_amount = 0, sgst_amount = 0, round_off_amount = 0;
  std::optional<std::string> payments;  // the parts of a bill paid with several methods, as JSON text
  static OrderRow from_row(const db::Row& r);
};
using OrderRows = std::vector<OrderRow>;
OrderRows order_rows(const db::Rows& rows);

json restaurant_json(const RestaurantRow& r);
json table_json(const TableRow& r);
json category_json(const CategoryRow& r);
json menu_item_json(const MenuItemRow& r);
json coupon_json(const CouponRow& r);

// Orders with their lines (one more query per 64 orders), as JSON text and as a JSON value.
std::string orders_json_text(db::Connection& c, const std::string& restaurant_id, const OrderRows& orders);
json orders_json(db::Connection& c, const std::string& restaurant_id, const OrderRows& orders);
// One order by id as JSON text, or 404.
std::string order_json_text(db::Connection& c, const std::string& id);

// Order lists run newest first: by created_at, then bill number, both descending. A cursor names the last order
// of a page, "<createdAt ms>.<bill number>"; the next page holds the orders after it.
struct OrderCursor {
  std::int64_t created_at;
  std::int64_t bill_number;
};
std::optional<OrderCursor> parse_cursor(const std::string& text);
std::string cursor_text(const OrderCursor& c);
bool comes_after(const OrderRow& order, const OrderCursor& c);

struct OrderPage {
  OrderRows rows;
  std::optional<std::string> next_cursor;  // set when more orders follow
};
// One page of the orders created in [from, to), of one status when one is given.
OrderPage page_orders(db::Connection& c, const std::string& restaurant_id, std::int64_t from, std::int64_t to,
                      std::optional<OrderStatus> status, const std::optional<OrderCursor>& after, std::size_t limit);
// Cuts sorted rows to a page after `after`.
OrderPage page_of(OrderRows sorted, const std::optional<OrderCursor>& after, std::size_t limit);

// The order of a restaurant by id, or 404.
OrderRow load_order_row(db::Connection& c, const std::string& id);

}  // namespace zk::service::views

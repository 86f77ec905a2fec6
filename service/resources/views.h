// Records as the protocol shows them, read from fixed column lists. Fields that readers consult under two
// spellings are sent under both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service::views {

// Column lists (in this order) that the *_json functions read.
extern const char* const kRestaurantColumns;  // r.
extern const char* const kTableColumns;       // t.
extern const char* const kCategoryColumns;    // c.
extern const char* const kMenuItemColumns;    // m. plus the category name as c.name
extern const char* const kCouponColumns;      // k.
extern const char* const kOrderColumns;       // o. plus whether an open order lacks its table, then the
                                              // GST halves and round-off

json restaurant_json(const db::Row& r);
json table_json(const db::Row& r);
json category_json(const db::Row& r);
json menu_item_json(const db::Row& r);
json coupon_json(const db::Row& r);

// Orders with their lines (one more query per 64 orders), as JSON text and as a JSON value.
std::string orders_json_text(db::Connection& c, const std::string& restaurant_id, const db::Rows& order_rows);
json orders_json(db::Connection& c, const std::string& restaurant_id, const db::Rows& order_rows);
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
bool comes_after(const db::Row& order_row, const OrderCursor& c);  // r: kOrderColumns

struct OrderPage {
  db::Rows rows;                          // kOrderColumns
  std::optional<std::string> next_cursor;  // set when more orders follow
};
// One page of the orders created in [from, to), of one status when status is not empty.
OrderPage page_orders(db::Connection& c, const std::string& restaurant_id, std::int64_t from, std::int64_t to,
                      const std::string& status, const std::optional<OrderCursor>& after, std::size_t limit);
// Cuts sorted rows to a page after `after`.
OrderPage page_of(db::Rows sorted_rows, const std::optional<OrderCursor>& after, std::size_t limit);

// The order of a restaurant by id, or 404.
db::Row load_order_row(db::Connection& c, const std::string& id);

}  // namespace zk::service::views

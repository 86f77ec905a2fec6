// Orders: one PENDING order per table, replacement keeps the id and the printed counts, bill numbers per
// restaurant, payment, transfer, deletion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/app_context.h"
#include "service/http/router.h"

namespace zk::service::orders {

struct LineInput {
  std::string menu_item_id;
  std::int64_t quantity = 1;
  std::optional<double> price;  // the menu price when absent
};

struct PlaceInput {
  std::optional<std::string> id;  // a client-made id to keep
  std::string restaurant_id;
  std::string table_id;
  std::vector<LineInput> items;
  std::optional<std::string> coupon_code;
  std::optional<std::int64_t> created_at;  // only for seeding past data
};

struct PlaceResult {
  std::string order_id;
  bool created;  // false: an open order of the table was replaced
};

PlaceResult place(AppContext& app, const PlaceInput& in);
// Completes an open order (a completed one stays as it is).
void complete(AppContext& app, const std::string& order_id, const std::string& payment_method,
              std::optional<std::int64_t> at = std::nullopt);

void register_routes(Router& router, AppContext& app);

}  // namespace zk::service::orders

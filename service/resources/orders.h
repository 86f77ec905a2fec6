// Orders: one PENDING order per table, replacement keeps the id and the printed counts, bill numbers per
// restaurant, payment, transfer, deletion. Every change of an order raises its revision; a change may name the
// revision it was made on (refused when the order moved on) and carry an id that makes a retry change nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/app_context.h"
#include "service/core/enums.h"
#include "service/http/router.h"
#include "service/resources/applied_changes.h"
#include "service/resources/voids.h"

namespace zk::service::orders {

struct LineInput {
  std::string menu_item_id;
  std::int64_t quantity = 1;
  std::optional<double> price;  // the menu price when absent
  std::string note;             // for the kitchen; empty: none
  // What the client knew of the item; used only when the item no longer exists.
  std::optional<std::string> name{}, image{}, category{};
};

struct PlaceInput {
  std::optional<std::string> id;  // a client-made id to keep
  std::string restaurant_id;
  std::string table_id;
  std::vector<LineInput> items;
  std::optional<std::string> coupon_code;
  std::optional<std::int64_t> created_at;  // only for seeding past data
  // The revision the client's copy had (0: it knew of no order). When set, the change applies only to an open
  // order still at that revision: the order `id` names, else the table's open order.
  std::optional<std::int64_t> base_revision;
  std::optional<std::string> change_id;  // applied at most once per restaurant
  // When the terminal took the order: a coupon deleted since applies as it was then (within the last week).
  std::optional<std::int64_t> taken_at;
  // Who places it, and why dishes the kitchen already has are taken off (needed only then).
  voids::Actor actor{};
  std::optional<std::string> void_reason{};
};

struct PlaceResult {
  std::string order_id;
  bool created;  // false: an open order was replaced, or the change had been applied before
  // With a change id: the answer kept for it (the first answer, also for a repeat).
  std::optional<applied_changes::Answer> answer{};
};

PlaceResult place(AppContext& app, const PlaceInput& in);
// Completes an open order (a completed one stays as it is).
void complete(AppContext& app, const std::string& order_id, PaymentMethod payment_method,
              std::optional<std::int64_t> at = std::nullopt);

void register_routes(Router& router, AppContext& app);

}  // namespace zk::service::orders

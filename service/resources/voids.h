// Voids: dishes the kitchen already had (up to their printed quantity), taken off an order or gone with a
// deleted order. Each needs a reason and a caller with the right to void; each is recorded for the day-end
// report, and a deleted order is kept as cancelled with its bill number.
#pragma once

#include <optional>
#include <string>

#include "service/core/enums.h"
#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service::voids {

// Who changes an order.
struct Actor {
  std::string user_id, name;
  Role role = Role::staff;
  static Actor of(const Principal& p) { return {p.user_id, p.name, p.role}; }
};

inline constexpr const char* kStaffRefused = "Only an administrator can remove dishes the kitchen already has";
inline constexpr std::size_t kMinReasonChars = 3, kMaxReasonChars = 200;

// The `voidReason` of a body, trimmed; 400 when present but not 3 to 200 characters of text.
std::optional<std::string> reason_of(const json& body);

// Refuses (403) a caller who may not void in this restaurant: ADMIN and SUPER_ADMIN always, STAFF only where
// the restaurant allows it.
void require_right(db::Connection& c, const std::string& restaurant_id, const Actor& actor);
bool staff_may_void(db::Connection& c, const std::string& restaurant_id);
// The reason a void needs: 400 without one.
const std::string& require_reason(const std::optional<std::string>& reason);

struct VoidedLine {
  std::string menu_item_id, name;
  std::int64_t quantity = 0;
  double price = 0;
  std::string note{};
};
struct OrderRef {
  std::string id, table_number;
  std::int64_t bill_number = 0;
};

void record(db::Connection& c, const std::string& restaurant_id, const OrderRef& order, const VoidedLine& line,
            const std::string& reason, const Actor& actor, std::int64_t at);

// The voids and the cancelled orders of [from, to): {voids: {count, amount, lines[]}, cancelledOrders: {...}}.
json day_report(db::Connection& c, const std::string& restaurant_id, std::int64_t from, std::int64_t to);

}  // namespace zk::service::voids

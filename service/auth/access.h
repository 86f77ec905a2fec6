// Access rights. SUPER_ADMIN: every restaurant. ADMIN: everything of its own restaurant. STAFF: its restaurant's
// reads and the order-taking writes. A caller never reaches another restaurant's records (403).
#pragma once

#include <optional>
#include <string>

#include "service/http/api.h"

namespace zk::service::access {

void require_super(const Principal& p);
// Reading a restaurant's records (every role of that restaurant).
void require_member(const Principal& p, const std::string& restaurant_id);
// Order taking: STAFF, ADMIN of that restaurant, SUPER_ADMIN.
inline void require_order_taker(const Principal& p, const std::string& restaurant_id) {
  require_member(p, restaurant_id);
}
// Managing a restaurant (tables, menu, coupons, users, settings, deleting orders): its ADMIN or SUPER_ADMIN.
void require_manager(const Principal& p, const std::string& restaurant_id);

// The restaurant a list call is about: the query's restaurantId (checked), else the caller's own.
std::string list_scope(const Principal& p, const std::optional<std::string>& requested);

}  // namespace zk::service::access

/*
 * Checks a caller's rights by throwing: a normal return from a check means the access is granted.
 */
#include "service/auth/access.h"

namespace zk::service::access {

void require_super(const Principal& p) {
  if (!p.is_super()) throw forbidden("Only the super-administrator may do this");
}

void require_member(const Principal& p, const std::string& restaurant_id) {
  if (p.is_super()) return;
  // A caller bound to no restaurant is refused too, before the optional is read.
  if (!p.restaurant_id || *p.restaurant_id != restaurant_id) throw forbidden();
}

void require_manager(const Principal& p, const std::string& restaurant_id) {
  if (p.is_super()) return;
  require_member(p, restaurant_id);
  if (!p.is_admin()) throw forbidden("Staff members may not do this");
}

std::string list_scope(const Principal& p, const std::optional<std::string>& requested) {
  if (requested) {
    require_member(p, *requested);
    return *requested;
  }
  // A super-administrator without a restaurant must name one, or the call is a bad request.
  if (p.restaurant_id) return *p.restaurant_id;
  throw bad_request("restaurantId is required");
}

}  // namespace zk::service::access

// Accounts and data made at start: the first super-administrator and the demo restaurant.
#pragma once

#include <ostream>

#include "service/app_context.h"

namespace zk::service {

// Creates the super-administrator named by the settings when no user has that e-mail. A generated password
// is printed once to out; a configured one is never printed.
void ensure_superadmin(AppContext& app, std::ostream& out);

// Creates the demo restaurant "Spice Hub" (menu, tables, coupon, ADMIN and STAFF, completed orders of the past
// weeks) unless it exists, and prints the demo logins.
void seed_demo(AppContext& app, std::ostream& out);

inline constexpr const char* kDemoRestaurantId = "spice-hub-demo";
inline constexpr const char* kDemoAdminEmail = "admin@spicehub.demo";
inline constexpr const char* kDemoStaffPrefix = "waiter";

}  // namespace zk::service

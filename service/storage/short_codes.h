// Restaurants' short codes: the part of a staff login that names the restaurant ("cashier.<code>@domain").
// Unique per restaurant, fixed once given (renaming a restaurant keeps its staff's logins).
#pragma once

#include <string>

#include "service/storage/database.h"

namespace zk::db {

// Inside a write transaction: gives the restaurant the first of base, base2, base3, ... (short_code_base of its
// name) that no other restaurant holds and that no login of another restaurant already uses. Answers it.
std::string claim_short_code(Connection& c, const std::string& restaurant_id, const std::string& name);

// Gives every restaurant without a code one, oldest first, so that the first of several restaurants that
// shared a login part keeps it for its existing staff logins.
void claim_missing_short_codes(Connection& c);

}  // namespace zk::db

// Creating user accounts, shared by the user routes, restaurant creation and start-up seeding.
#pragma once

#include <optional>
#include <string>

#include "service/core/enums.h"
#include "service/storage/database.h"

namespace zk::service {

// Inside a write transaction, from an already hashed password; 409 when the e-mail is taken. Answers the id.
std::string create_user(db::Connection& c, const std::optional<std::string>& restaurant_id, const std::string& name,
                        const std::string& email, Role role, const std::string& password_hash,
                        std::optional<std::string> id = std::nullopt);

}  // namespace zk::service

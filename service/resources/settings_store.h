// The system_settings rows: one JSON value per key.
#pragma once

#include <optional>
#include <string>

#include "service/http/api.h"
#include "service/storage/database.h"

namespace zk::service::settings_store {

json load_all(db::Connection& c);
std::optional<std::int64_t> updated_at(db::Connection& c, const std::string& key);
void put(db::Connection& c, const std::string& key, const json& value);

}  // namespace zk::service::settings_store

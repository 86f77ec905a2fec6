// What every resource module shares: the settings and the database.
#pragma once

#include "service/settings.h"
#include "service/storage/database.h"

namespace zk::service {

struct AppContext {
  Settings settings;
  db::Database& db;
};

}  // namespace zk::service

// Versioned schema migrations, applied at start inside one transaction each.
#pragma once

#include "service/storage/database.h"

namespace zk::db {

// Applies every migration newer than the stored version; answers the resulting version.
int migrate(Database& db);

}  // namespace zk::db

// Route registration of each resource module.
#pragma once

#include "service/app_context.h"
#include "service/http/router.h"

namespace zk::service {
namespace auth_routes {
// All modules use the same function name and are told apart by namespace alone, so a definition
// must sit in the namespace that declares it here or linking fails.
void register_routes(Router& router, AppContext& app);
}
namespace restaurants {
void register_routes(Router& router, AppContext& app);
}
namespace users {
void register_routes(Router& router, AppContext& app);
}
namespace tables {
void register_routes(Router& router, AppContext& app);
}
namespace menu {
void register_routes(Router& router, AppContext& app);
}
namespace orders {
void register_routes(Router& router, AppContext& app);
}
namespace coupons {
void register_routes(Router& router, AppContext& app);
}
namespace analytics {
void register_routes(Router& router, AppContext& app);
}
namespace day_end {
void register_routes(Router& router, AppContext& app);
}
namespace system_settings {
void register_routes(Router& router, AppContext& app);
}
namespace updater {
void register_routes(Router& router, AppContext& app);
}
namespace openapi_document {
// Takes no AppContext because its answer is a text built into the executable and needs neither
// database nor settings.
void register_routes(Router& router);
}

// Every route of the service.
inline void register_all_routes(Router& router, AppContext& app) {
  // A new module needs both a declaration above and a call here. With the declaration alone the
  // program still builds, but this function does not register the module's routes.
  auth_routes::register_routes(router, app);
  restaurants::register_routes(router, app);
  users::register_routes(router, app);
  tables::register_routes(router, app);
  menu::register_routes(router, app);
  orders::register_routes(router, app);
  coupons::register_routes(router, app);
  analytics::register_routes(router, app);
  day_end::register_routes(router, app);
  system_settings::register_routes(router, app);
  updater::register_routes(router, app);
  openapi_document::register_routes(router);
}
}  // namespace zk::service

// GET /openapi.json: the description of every route, built into the executable from service/openapi.yaml.
#include "service/openapi_document.h"
#include "service/resources/modules.h"

namespace zk::service::openapi_document {

void register_routes(Router& router) {
  BodyRule instant;
  instant.max_body = 0;
  instant.instant = true;
  router.add(
      "GET", "/openapi.json", Access::open, [](ApiRequest&) { return ApiResponse::ok_text(std::string(kOpenApiJson)); },
      std::move(instant));
}

}  // namespace zk::service::openapi_document

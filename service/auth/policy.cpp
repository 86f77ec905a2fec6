#include "service/auth/policy.h"

#include "service/auth/access.h"
#include "service/http/json_input.h"

namespace zk::service::access {

using db::v;

void require(const Principal& p, Rule rule, const std::string& restaurant_id) {
  switch (rule) {
    case Rule::open:
    case Rule::signed_in:
      return;
    case Rule::member:
      return require_member(p, restaurant_id);
    case Rule::order_taker:
      return require_order_taker(p, restaurant_id);
    case Rule::manager:
      return require_manager(p, restaurant_id);
    case Rule::super:
      return require_super(p);
  }
}

namespace {

// The restaurant of the record a path names; the table name is one of the code's constants.
std::string record_restaurant(AppContext& app, const Scope& scope, const ApiRequest& req) {
  const std::string& id = req.param("id");
  auto rows = app.db.conn().query(std::string("SELECT restaurant_id FROM ") + scope.table + " WHERE id = $1", {v(id)});
  if (rows.empty() && scope.kept && req.idempotency_key) {
    // Ambiguous when two restaurants deleted a record of that id: the caller's own restaurant is taken then.
    rows = app.db.conn().query(std::string("SELECT restaurant_id FROM ") + scope.kept +
                                   " WHERE id = $1 ORDER BY restaurant_id = $2 DESC LIMIT 1",
                               {v(id), v(req.caller().restaurant_id.value_or(""))});
  }
  if (rows.empty()) throw not_found(scope.missing);
  return rows[0].text(0);
}

// Applies a policy to a request: finds its restaurant (kept in req.restaurant_id) and checks the rule.
void enforce(AppContext& app, const Policy& policy, ApiRequest& req) {
  if (policy.rule == Rule::open) return;
  const Principal& p = req.caller();
  if (policy.rule == Rule::super) return require_super(p);
  switch (policy.scope.from) {
    case Scope::From::nowhere:
    case Scope::From::handler:
      return;
    case Scope::From::body:
      req.restaurant_id = input::required_id(input::object_body(req), "restaurantId");
      break;
    case Scope::From::query: {
      req.restaurant_id = list_scope(p, input::optional_query(req, "restaurantId"));
      break;
    }
    case Scope::From::query_or_all: {
      auto requested = input::optional_query(req, "restaurantId");
      if (!requested && p.is_super()) return;  // every restaurant
      req.restaurant_id = list_scope(p, requested);
      break;
    }
    case Scope::From::path:
      req.restaurant_id = req.param("id");
      break;
    case Scope::From::record:
      req.restaurant_id = record_restaurant(app, policy.scope, req);
      // Whether an id exists in another restaurant is that restaurant's business.
      if (policy.scope.hide_foreign && !p.is_super() && p.restaurant_id != req.restaurant_id)
        throw not_found(policy.scope.missing);
      break;
  }
  require(p, policy.rule, req.restaurant_id);
}

}  // namespace

void PolicyRoutes::add(const std::string& method, const std::string& pattern, Policy policy, Handler handler,
                       BodyRule body) {
  AppContext& app = app_;
  const Access access = policy.rule == Rule::open ? Access::open : Access::signed_in;
  router_.add(
      method, pattern, access,
      [&app, policy, handler = std::move(handler)](ApiRequest& req) {
        enforce(app, policy, req);
        return handler(req);
      },
      std::move(body));
}

}  // namespace zk::service::access

// Who may call each route, stated where the route is registered: a rule and where the restaurant the call is
// about comes from. The rule is checked before the handler runs, so before any validation of the body beyond
// finding the restaurant and before any write; the handler then finds that restaurant in req.restaurant_id.
#pragma once

#include <string>

#include "service/app_context.h"
#include "service/http/router.h"

namespace zk::service::access {

enum class Rule {
  open,         // no token needed
  signed_in,    // any signed-in caller; the handler applies account rules of its own
  member,       // reading a restaurant's records: every role of that restaurant, SUPER_ADMIN
  order_taker,  // taking orders: STAFF, ADMIN of that restaurant, SUPER_ADMIN
  manager,      // managing a restaurant: its ADMIN, SUPER_ADMIN
  super,        // SUPER_ADMIN only
};

// Where the restaurant a call is about is found.
struct Scope {
  enum class From {
    nowhere,       // no restaurant (open, signed_in and super routes)
    body,          // the JSON body's restaurantId (the body must be an object holding one)
    query,         // the query's restaurantId, else the caller's own (the super-administrator must name one)
    query_or_all,  // the same, but the super-administrator may leave it out to mean every restaurant
    path,          // the :id of the path is the restaurant
    record,        // the restaurant of the record that :id names in `table` (404 `missing` when there is none)
    handler,       // several records: the handler applies the rule to each before it writes anything
  };
  From from = From::nowhere;
  const char* table = nullptr;
  const char* missing = nullptr;
  // record: where a deleted record's restaurant is still found, for a keyed repeat of a change that came
  // before the deletion (it answers what it answered then).
  const char* kept = nullptr;
  bool hide_foreign = false;  // record: another restaurant's record answers 404 `missing`, as an unknown id does

  static Scope nowhere() { return {}; }
  static Scope body() { return {From::body}; }
  static Scope query() { return {From::query}; }
  static Scope query_or_all() { return {From::query_or_all}; }
  static Scope path() { return {From::path}; }
  static Scope record(const char* table, const char* missing, const char* kept = nullptr, bool hide_foreign = false) {
    return {From::record, table, missing, kept, hide_foreign};
  }
  static Scope handler() { return {From::handler}; }
};

struct Policy {
  Rule rule;
  Scope scope = Scope::nowhere();
};

// Throws 403 unless the caller may act under `rule` on the restaurant (ignored for open, signed_in, super).
void require(const Principal& p, Rule rule, const std::string& restaurant_id);

// A resource's routes, each registered with its policy.
class PolicyRoutes {
 public:
  PolicyRoutes(Router& router, AppContext& app) : router_(router), app_(app) {}
  void add(const std::string& method, const std::string& pattern, Policy policy, Handler handler, BodyRule body = {});

 private:
  Router& router_;
  AppContext& app_;
};

}  // namespace zk::service::access

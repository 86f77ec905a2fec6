// Route table: method + path pattern ("/orders/:id/transfer") -> handler. Literal segments win over
// parameters, so "/restaurants/analytics/global" is never read as a restaurant id.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/http/api.h"

namespace zk::service {

using Handler = std::function<ApiResponse(ApiRequest&)>;

enum class Access {
  signed_in,  // a valid bearer token is required
  open,       // no token needed (login, public settings, update check, health)
};

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, Access access, Handler handler);

  struct Match {
    const Handler* handler = nullptr;
    Access access = Access::signed_in;
    bool path_known = false;  // some route has this path under another method (405)
  };
  // Fills req.params on a match.
  Match find(ApiRequest& req) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // ":name" for a parameter
    Access access;
    Handler handler;
    int literal_count;
  };
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(const std::string& path);

}  // namespace zk::service

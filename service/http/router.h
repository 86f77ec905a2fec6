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

// What a route takes as its body. The HTTP layer reads no more than max_body bytes; a file upload is streamed
// to disk (never held in memory) and is read only after its caller passed `authorize`.
struct BodyRule {
  std::size_t max_body = kMaxJsonBody;
  bool file_upload = false;
  std::function<void(const Principal&)> authorize;  // checked before the body is read; throws ApiError
  bool instant = false;  // the handler never blocks (no database, no hashing): run it on the event thread
  // A cheap check of the client address from the request head, on the event thread; throws ApiError to refuse.
  // Refusals are answered after a short delay, so that a client repeating refused requests slows down.
  std::function<void(const std::string& client_address)> screen;
};

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, Access access, Handler handler, BodyRule body = {});

  struct Match {
    const Handler* handler = nullptr;
    Access access = Access::signed_in;
    const BodyRule* body = nullptr;
    bool path_known = false;  // some route has this path under another method (405)
  };
  // Fills req.params on a match.
  Match find(ApiRequest& req) const;
  // (method, pattern) of every route, e.g. ("GET", "/orders/:id").
  std::vector<std::pair<std::string, std::string>> routes() const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // ":name" for a parameter
    Access access;
    Handler handler;
    int literal_count;
    BodyRule body;
  };
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(const std::string& path);

}  // namespace zk::service

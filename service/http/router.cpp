/*
 * Matches a request's method and path against a table of routes cut into segments. add() keeps the
 * table sorted by number of literal segments, and find() takes the first route that fits, so that
 * order decides which route wins. split_path cuts patterns and request paths alike, so repeated
 * and trailing slashes make no difference.
 */
#include "service/http/router.h"

#include <algorithm>

namespace zk::service {

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

void Router::add(const std::string& method, const std::string& pattern, Access access, Handler handler, BodyRule body) {
  Route r{method, split_path(pattern), access, std::move(handler), 0, std::move(body)};
  for (auto& s : r.segments)
    if (s.empty() || s[0] != ':') ++r.literal_count;
  // Match holds pointers into routes_, and this push or the sort can move its elements: add routes
  // before handing out matches.
  routes_.push_back(std::move(r));
  // Most literal segments first, so literals beat parameters at the same position.
  std::stable_sort(routes_.begin(), routes_.end(),
                   [](const Route& a, const Route& b) { return a.literal_count > b.literal_count; });
}

Router::Match Router::find(ApiRequest& req) const {
  auto segs = split_path(req.path);
  Match m;
  for (const auto& r : routes_) {
    if (r.segments.size() != segs.size()) continue;
    // Fresh for each route, so values from a route that failed halfway never reach the request.
    std::map<std::string, std::string> params;
    bool ok = true;
    for (size_t i = 0; i < segs.size() && ok; ++i) {
      if (r.segments[i][0] == ':')
        params[r.segments[i].substr(1)] = segs[i];
      else
        ok = r.segments[i] == segs[i];
    }
    if (!ok) continue;
    if (r.method != req.method) {
      // Keep looking, as a later route may have the same path with the right method; path_known
      // counts only when handler stays null.
      m.path_known = true;
      continue;
    }
    req.params = std::move(params);
    m.handler = &r.handler;
    m.access = r.access;
    m.body = &r.body;
    return m;
  }
  return m;
}

std::vector<std::pair<std::string, std::string>> Router::routes() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& r : routes_) {
    std::string pattern;
    for (const auto& s : r.segments) pattern += "/" + s;
    out.emplace_back(r.method, pattern.empty() ? "/" : pattern);
  }
  return out;
}

}  // namespace zk::service

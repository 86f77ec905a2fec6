// The OpenAPI document built into the service describes exactly the routes the router registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "service/openapi_document.h"
#include "service/resources/modules.h"

namespace zk::service {
namespace {

using Route = std::pair<std::string, std::string>;  // (GET, /orders/{id})

// "/orders/:id/transfer" -> "/orders/{id}/transfer"
std::string openapi_path(const std::string& pattern) {
  // A parameter name ends at the first character that is not a letter, digit or underscore, so the
  // slash after it stays. The braces in the replacement are literal and $1 is the captured name.
  return std::regex_replace(pattern, std::regex(":([A-Za-z0-9_]+)"), "{$1}");
}

// Merges two sources into one set: the routes a real Router holds after registration, and those
// found by searching the text of main.cpp, whose code a test cannot run. A route present in both
// counts once.
std::set<Route> registered_routes() {
  // The process id keeps test processes running at the same time off each other's file.
  auto scratch = std::filesystem::temp_directory_path() / ("zk-parity-" + std::to_string(getpid()) + ".db");
  auto database = db::Database::open("sqlite:" + scratch.string());  // registering routes reads nothing
  AppContext app{Settings{}, *database};
  Router router;
  register_all_routes(router, app);
  std::set<Route> out;
  for (const auto& [method, pattern] : router.routes()) out.emplace(method, openapi_path(pattern));
  // The entry point adds a few routes of its own (health and the like) before the resource modules'.
  std::ifstream main_source(std::string(ZK_SERVICE_SOURCE_DIR) + "/main.cpp");
  std::stringstream text;
  text << main_source.rdbuf();
  const std::string source = text.str();
  // Without this check an unreadable main.cpp would show up only as documented routes that seem
  // not to be served.
  EXPECT_FALSE(source.empty());
  // The \s* parts let a call wrapped over several lines match. Method and path must be string
  // literals, since a route built from variables is not found this way. The raw string needs its
  // own delimiter because the pattern itself contains a closing parenthesis followed by a quote.
  std::regex added(R"re(router\.add\(\s*"([A-Z]+)",\s*"([^"]+)")re");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), added); it != std::sregex_iterator(); ++it)
    out.emplace((*it)[1].str(), openapi_path((*it)[2].str()));
  // The database is released before its file is deleted.
  database.reset();
  std::filesystem::remove(scratch);
  return out;
}

std::set<Route> documented_routes(const nlohmann::json& doc) {
  // A path item can also hold keys that are not operations, such as shared parameters, and these
  // must not count as routes.
  static const std::set<std::string> kMethods = {"get", "put", "post", "delete", "patch", "head", "options"};
  std::set<Route> out;
  for (const auto& [path, item] : doc.at("paths").items())
    for (const auto& [key, operation] : item.items())
      if (kMethods.count(key)) {
        std::string method = key;
        // The document writes methods in lower case and the router in upper case, so they are
        // raised before comparing. The cast matters because toupper is undefined for negative char
        // values.
        for (auto& ch : method) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        out.emplace(method, path);
      }
  return out;
}

TEST(OpenApi, DocumentAndRouterNameTheSameRoutes) {
  auto doc = nlohmann::json::parse(kOpenApiJson);
  // Searching backwards from position 0 is a prefix test: 3.1.0 gives 0, while 3.0.3 gives npos.
  ASSERT_EQ(doc.at("openapi").get<std::string>().rfind("3.1", 0), 0u);
  const auto registered = registered_routes();
  const auto documented = documented_routes(doc);
  // Guards against a collection step that finds almost nothing.
  ASSERT_GT(registered.size(), 40u);
  for (const auto& [method, path] : registered)
    EXPECT_TRUE(documented.count({method, path})) << method << " " << path << " is served but not documented";
  for (const auto& [method, path] : documented)
    EXPECT_TRUE(registered.count({method, path})) << method << " " << path << " is documented but not served";
}

TEST(OpenApi, EveryOperationStatesRolesAnswersAndSecurity) {
  auto doc = nlohmann::json::parse(kOpenApiJson);
  ASSERT_TRUE(doc["components"]["securitySchemes"].contains("bearer"));
  for (const auto& [path, item] : doc.at("paths").items())
    for (const auto& [method, op] : item.items()) {
      // Parameters shared by a whole path sit beside its operations and have no roles or
      // responses.
      if (method == "parameters") continue;
      const std::string where = method + " " + path;
      EXPECT_TRUE(op.contains("x-roles") && !op["x-roles"].empty()) << where;
      EXPECT_TRUE(op.contains("responses") && !op["responses"].empty()) << where;
      // An empty security list is OpenAPI's way to lift the document's default requirement. A
      // missing key leaves that default in force, so it does not count as open.
      const bool open = op.contains("security") && op["security"].empty();
      // The dumped text must match exactly, so a list naming anyone beside another role does not
      // qualify, nor does a missing list, which dumps as [].
      const bool for_anyone = op.value("x-roles", nlohmann::json::array()).dump() == R"(["anyone"])";
      EXPECT_EQ(open, for_anyone) << where << ": open routes and routes for anyone must be the same";
      if (!open) {
        EXPECT_TRUE(op["responses"].contains("401")) << where;
      }
    }
}

}  // namespace
}  // namespace zk::service

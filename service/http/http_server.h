// The HTTP server: API under /api (JSON, CORS, body limits, token check), the interface at / with the
// single-page fallback, uploaded releases under /releases/. The only place that knows the HTTP library.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "service/app_context.h"
#include "service/http/router.h"

namespace zk::service {

// Largest JSON request body (the menu import sends the biggest ones).
inline constexpr std::size_t kMaxJsonBody = 8 * 1024 * 1024;

class HttpServer {
 public:
  HttpServer(AppContext& app, const Router& router, std::filesystem::path static_dir,
             std::filesystem::path releases_dir);
  ~HttpServer();
  // Binds the listening socket; answers the port (the chosen one when the setting says 0), or -1.
  int bind();
  // Serves until stop().
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zk::service

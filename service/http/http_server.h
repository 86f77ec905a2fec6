// The HTTP server: API under /api (JSON, CORS, body limits, token check), the interface at / with the
// single-page fallback, uploaded releases under /releases/. The only place that knows the HTTP library
// (libmicrohttpd: one event thread reads and writes every connection; handlers run on a worker pool).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "service/http/api_boundary.h"
#include "service/http/router.h"
#include "service/settings.h"

namespace zk::service {

class HttpServer {
 public:
  HttpServer(const Settings& settings, ApiBoundary boundary, const Router& router, std::filesystem::path static_dir,
             std::filesystem::path releases_dir);
  ~HttpServer();
  // Starts listening; answers the port (the chosen one when the setting says 0), or -1.
  int bind();
  // Serves until stop().
  void run();
  void stop();
  // Stops accepting connections, lets the requests already begun finish for up to `grace` (their answers say
  // "Connection: close"), then closes every connection and ends the workers. Answers whether all finished in time.
  bool shutdown(std::chrono::milliseconds grace);

  struct Impl;  // public for the library's callbacks only

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zk::service

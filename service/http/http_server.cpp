#include "service/http/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <iostream>

#include "service/auth/sessions.h"
#include "service/http/cors.h"
#include "service/http/static_files.h"
#include "service/storage/database.h"

namespace zk::service {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUploadPath = "/api/updater/upload";
constexpr std::size_t kMaxReleaseStreamChunk = 64 * 1024;

std::string dump_json(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(dump_json(body), "application/json; charset=utf-8");
}

void send_error(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, error_body(status, message));
}

bool is_api(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

}  // namespace

struct HttpServer::Impl {
  AppContext& app;
  const Router& router;
  fs::path static_dir;
  fs::path releases_dir;
  httplib::Server server;
  std::atomic<int> listen_fd{-1};
  int port = -1;

  Impl(AppContext& a, const Router& r, fs::path s, fs::path rel)
      : app(a), router(r), static_dir(std::move(s)), releases_dir(std::move(rel)) {}

  void add_cors(const httplib::Request& req, httplib::Response& res) {
    auto origin = req.get_header_value("Origin");
    if (!origin.empty() && origin_allowed(app.settings.cors_origins, origin)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
  }

  httplib::Server::HandlerResponse pre_route(const httplib::Request& req, httplib::Response& res) {
    if (!is_api(req.path)) return httplib::Server::HandlerResponse::Unhandled;
    add_cors(req, res);
    if (req.method == "OPTIONS") {
      auto origin = req.get_header_value("Origin");
      if (!origin_allowed(app.settings.cors_origins, origin)) {
        send_error(res, 403, "Origin not allowed");
      } else {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", kCorsAllowMethods);
        res.set_header("Access-Control-Allow-Headers", kCorsAllowHeaders);
        res.set_header("Access-Control-Max-Age", "600");
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path != kUploadPath) {
      if (req.has_header("Content-Length")) {
        auto len = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
        if (len > kMaxJsonBody) {
          send_error(res, 413, "The request body is too large");
          res.set_header("Connection", "close");
          return httplib::Server::HandlerResponse::Handled;
        }
      } else if (req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
        send_error(res, 411, "A Content-Length is required");
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    if (is_api(req.path)) return handle_api(req, res);
    if (req.method != "GET" && req.method != "HEAD") return send_error(res, 404, "Not Found");
    if (req.path.rfind("/releases/", 0) == 0) return serve_release(req, res);
    serve_interface(req, res);
  }

  void handle_api(const httplib::Request& req, httplib::Response& res) {
    ApiRequest api;
    api.method = req.method == "HEAD" ? "GET" : req.method;
    api.path = req.path.substr(4);
    if (api.path.empty()) api.path = "/";
    for (const auto& [k, v] : req.params) api.query.emplace(k, v);
    api.body = req.body;
    for (const auto& [name, part] : req.files) api.files[name] = UploadedFile{part.filename, part.content};
    bool is_upload = req.path == kUploadPath;
    try {
      auto match = router.find(api);
      if (!match.handler) {
        if (match.path_known) throw ApiError(405, "Method not allowed");
        throw not_found("Cannot " + req.method + " " + req.path);
      }
      if (match.access == Access::signed_in) {
        api.principal = sessions::resolve(app, req.get_header_value("Authorization"));
        if (!api.principal) throw unauthorized();
      }
      ApiResponse out = (*match.handler)(api);
      res.status = out.status;
      if (out.body)
        res.set_content(dump_json(*out.body), "application/json; charset=utf-8");
      else if (!out.raw_json.empty()) {
        res.body = std::move(out.raw_json);
        res.set_header("Content-Type", "application/json; charset=utf-8");
      }
    } catch (const ApiError& e) {
      json body = error_body(e.status(), e.what(), e.extra());
      if (is_upload) body["error"] = e.what();  // the upload dialog shows `error`
      send_json(res, e.status(), body);
    } catch (const db::DbError& e) {
      if (e.kind() == db::DbError::Kind::unique_violation) {
        send_error(res, 409, "duplicate: a record with this key already exists");
      } else if (e.kind() == db::DbError::Kind::foreign_key) {
        send_error(res, 409, "foreign key constraint: a referenced record does not exist");
      } else if (e.kind() == db::DbError::Kind::retryable) {
        send_error(res, 503, "The database is busy; please retry");
      } else {
        std::cerr << "zaykora-cloud: database error on " << req.method << " " << req.path << ": " << e.what()
                  << std::endl;
        send_error(res, 500, "Internal server error");
      }
    } catch (const json::exception& e) {
      send_error(res, 400, std::string("Bad request: ") + e.what());
    } catch (const std::exception& e) {
      std::cerr << "zaykora-cloud: error on " << req.method << " " << req.path << ": " << e.what() << std::endl;
      send_error(res, 500, "Internal server error");
    }
  }

  void serve_file(const fs::path& file, bool long_cache, httplib::Response& res) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) return send_error(res, 404, "Not Found");
    res.set_header("Cache-Control", long_cache ? "public, max-age=31536000, immutable" : "no-cache");
    auto path = file.string();
    res.set_content_provider(
        size, content_type_for(file),
        [path](size_t offset, size_t length, httplib::DataSink& sink) {
          std::ifstream in(path, std::ios::binary);
          if (!in) return false;
          in.seekg(static_cast<std::streamoff>(offset));
          std::vector<char> buf(std::min(length, kMaxReleaseStreamChunk));
          in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
          auto got = in.gcount();
          if (got <= 0) return false;
          sink.write(buf.data(), static_cast<size_t>(got));
          return true;
        });
  }

  void serve_release(const httplib::Request& req, httplib::Response& res) {
    auto file = resolve_static(releases_dir, req.path.substr(std::string("/releases").size()));
    if (!file) return send_error(res, 404, "Not Found");
    serve_file(*file, false, res);
  }

  void serve_interface(const httplib::Request& req, httplib::Response& res) {
    auto file = resolve_static(static_dir, req.path);
    if (!file && looks_like_route(req.path)) file = resolve_static(static_dir, "/index.html");
    if (!file) return send_error(res, 404, "Not Found");
    bool hashed_asset = req.path.rfind("/assets/", 0) == 0;
    serve_file(*file, hashed_asset, res);
  }
};

HttpServer::HttpServer(AppContext& app, const Router& router, fs::path static_dir, fs::path releases_dir)
    : impl_(std::make_unique<Impl>(app, router, std::move(static_dir), std::move(releases_dir))) {
  auto& s = impl_->server;
  const int workers = app.settings.workers;
  s.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
  // Short keep-alive: each open connection holds a worker while it idles.
  s.set_keep_alive_max_count(10000);
  s.set_keep_alive_timeout(3);
  s.set_read_timeout(15, 0);
  s.set_write_timeout(30, 0);
  s.set_tcp_nodelay(true);
  s.set_payload_max_length(static_cast<size_t>(app.settings.upload_max_bytes) + 64 * 1024);
  auto* impl = impl_.get();
  s.set_socket_options([impl](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    int expected = -1;
    impl->listen_fd.compare_exchange_strong(expected, static_cast<int>(sock));
  });
  s.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    return impl->pre_route(req, res);
  });
  auto h = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
  s.Get(".*", h);
  s.Post(".*", h);
  s.Put(".*", h);
  s.Patch(".*", h);
  s.Delete(".*", h);
  s.Options(".*", h);
  s.set_error_handler([impl](const httplib::Request& req, httplib::Response& res) {
    // Failures raised by the HTTP library itself (oversized payloads, bad requests) get the JSON error shape.
    if (!res.body.empty()) return;
    int status = res.status > 0 ? res.status : 500;
    send_error(res, status, status_reason(status));
    if (!res.has_header("Access-Control-Allow-Origin")) impl->add_cors(req, res);
  });
}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
  auto& st = impl_->app.settings;
  auto& s = impl_->server;
  int port = st.listen_port == 0 ? s.bind_to_any_port(st.listen_host) : (s.bind_to_port(st.listen_host, st.listen_port)
                                                                             ? st.listen_port
                                                                             : -1);
  if (port > 0 && impl_->listen_fd >= 0) ::listen(impl_->listen_fd, 1024);  // the library's backlog is tiny
  impl_->port = port;
  return port;
}

void HttpServer::run() { impl_->server.listen_after_bind(); }

void HttpServer::stop() { impl_->server.stop(); }

}  // namespace zk::service

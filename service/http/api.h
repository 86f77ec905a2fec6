// What a resource handler sees and answers, free of the HTTP library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/core/enums.h"

namespace zk::service {

using json = nlohmann::ordered_json;

// Largest JSON request body (the menu import sends the biggest ones); routes may set a smaller one.
inline constexpr std::size_t kMaxJsonBody = 8 * 1024 * 1024;
// Deepest nesting of arrays and objects accepted in a JSON body.
inline constexpr int kMaxJsonDepth = 64;

// The signed-in caller of a request.
struct Principal {
  std::string user_id;
  std::string name;
  std::string email;
  Role role = Role::staff;
  std::optional<std::string> restaurant_id;
  std::string token_hash;
  bool is_super() const { return role == Role::super_admin; }
  bool is_admin() const { return role == Role::admin; }
  bool is_staff() const { return role == Role::staff; }
};

// A file part of a multipart form, already stored by the HTTP layer in a temporary file beside its destination
// (removed after the request unless the handler moved it away).
struct UploadedFile {
  std::string filename;
  std::filesystem::path stored;
  std::uint64_t size = 0;
};

struct ApiRequest {
  std::string method;
  std::string path;                           // below /api, e.g. "/orders/abc"
  std::map<std::string, std::string> params;  // path parameters
  std::multimap<std::string, std::string> query;
  std::string body;
  std::map<std::string, UploadedFile> files;
  std::map<std::string, std::string> form;  // the short text parts of a multipart form
  std::optional<Principal> principal;
  std::string client_address;                  // the peer, or the forwarded client when the peer is a trusted proxy
  std::optional<std::string> idempotency_key;  // the Idempotency-Key header as sent
  // The restaurant the call is about, found and checked by the route's access policy before the handler runs
  // (empty when the route concerns none, or every restaurant).
  std::string restaurant_id;

  const std::string& param(const std::string& name) const { return params.at(name); }
  std::optional<std::string> query_value(const std::string& name) const;
  // The body as JSON: an empty body is an empty object; malformed or too deeply nested JSON is a 400.
  const json& body_json() const;
  const Principal& caller() const { return *principal; }

 private:
  mutable std::optional<json> parsed_;
};

struct ApiResponse {
  int status = 200;
  std::optional<json> body;  // absent: no content
  std::string raw_json;      // a body already written as JSON text (large lists), used when body is absent
  std::vector<std::pair<std::string, std::string>> headers{};  // extra response headers
  static ApiResponse ok(json b) { return {200, std::move(b), {}}; }
  static ApiResponse created(json b) { return {201, std::move(b), {}}; }
  static ApiResponse no_content() { return {204, std::nullopt, {}}; }
  static ApiResponse ok_text(std::string text) { return {200, std::nullopt, std::move(text)}; }
};

// A failure that ends a request with a status and a message for the caller, and optionally more members of the
// error body (a machine-readable `code`, the record as it stands).
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }
  const json& extra() const { return extra_; }
  ApiError& with(const std::string& key, json value) {
    extra_[key] = std::move(value);
    return *this;
  }

 private:
  int status_;
  json extra_ = json::object();
};

inline ApiError bad_request(const std::string& m) { return ApiError(400, m); }
inline ApiError unauthorized(const std::string& m = "Unauthorized") { return ApiError(401, m); }
inline ApiError forbidden(const std::string& m = "You do not have access to this resource") { return ApiError(403, m); }
inline ApiError not_found(const std::string& m) { return ApiError(404, m); }
inline ApiError conflict(const std::string& m) { return ApiError(409, m); }

// True when a JSON text nests arrays and objects deeper than max_depth (strings are skipped; the text need not
// be valid). Runs in one pass without recursion.
bool json_too_deep(std::string_view text, int max_depth = kMaxJsonDepth);

// The reason phrase of a status ("Bad Request").
const char* status_reason(int status);
// {statusCode, message, error}, then the members of extra (an object) in their order.
json error_body(int status, const std::string& message, const json& extra = json::object());

}  // namespace zk::service

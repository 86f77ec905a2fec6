#include "service/http/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "common/io/full_write.h"
#include "common/io/unique_fd.h"
#include "common/text/ascii_text.h"
#include "service/core/ids.h"
#include "service/core/rules.h"
#include "service/http/connection_guard.h"
#include "service/http/cors.h"
#include "service/http/static_files.h"
#include "service/http/worker_pool.h"

namespace zk::service {

namespace fs = std::filesystem;

namespace {

// Requests to the interface carry no body worth reading.
constexpr std::size_t kInterfaceBodyCap = 16 * 1024;
// Bodies announced larger than this (or chunked) are read only after the caller's token was checked.
constexpr std::uint64_t kReadBeforeAuthLimit = 64 * 1024;
// All request bodies held in memory at once; past it new bodies get 503.
constexpr std::size_t kBodyMemoryBudget = 512u * 1024 * 1024;
// A refused request whose announced body is at most this long has the body read and dropped before the answer,
// so that a client sending it all at once still sees the answer; longer ones are answered and cut off.
constexpr std::uint64_t kDrainLimit = 4 * 1024 * 1024;
// The interface's pages: scripts only from this origin, no plug-ins, never inside a frame. Styles, images and
// API calls are left open (menu pictures may be URLs; a page may call another API origin).
constexpr const char* kPageSecurityPolicy =
    "script-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'none'";
// How long a request refused by its route's screen waits for its answer.
constexpr auto kRefusalDelay = std::chrono::milliseconds(500);
// Short text parts of a multipart form.
constexpr std::size_t kMaxFormField = 4096;

std::string dump_json(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

bool is_api(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

bool iequals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// "application/json", with any parameters ("; charset=utf-8"), in any case.
bool is_json_type(const std::string& content_type) {
  auto media = content_type.substr(0, content_type.find(';'));
  auto b = media.find_first_not_of(" \t");
  auto e = media.find_last_not_of(" \t");
  return b != std::string::npos && strcasecmp(media.substr(b, e - b + 1).c_str(), "application/json") == 0;
}

// The optional white space around a header value.
constexpr std::string_view kHeaderBlanks = " \t";

std::string address_text(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (!sa) return "";
  if (sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return buf;
}

// An answer as the handlers and the file server make it.
struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int fd = -1;  // a file to send instead of body (closed by the library)
  std::uint64_t fd_size = 0;
  bool close = false;

  static Answer json_body(int status, const json& body) {
    Answer a;
    a.status = status;
    a.body = dump_json(body);
    a.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return a;
  }
  static Answer error(int status, const std::string& message, bool with_error_text = false) {
    json body = error_body(status, message);
    if (with_error_text) body["error"] = message;  // the upload dialog shows `error`
    return json_body(status, body);
  }
};

struct StoredPart {
  std::string filename;
  fs::path path;
  UniqueFd fd;
  std::uint64_t size = 0;
};

// One request, from its head to its answer.
struct Exchange {
  enum class Phase { reading, authorising, working, answered };
  Phase phase = Phase::reading;
  MHD_Connection* conn = nullptr;
  ConnectionGuard::Conn* guard = nullptr;
  std::string method, path, client_address;
  std::multimap<std::string, std::string> query;
  std::map<std::string, std::string, std::less<>> headers;  // lower-case names
  bool api = false;
  Router::Match match;
  std::size_t cap = 0;
  std::size_t received = 0;
  std::size_t budgeted = 0;
  std::string body;
  MHD_PostProcessor* form = nullptr;
  std::map<std::string, StoredPart> files;
  std::map<std::string, std::string> fields;
  std::string form_error;
  fs::path upload_dir;
  std::optional<Principal> principal;
  std::optional<Answer> answer;
  std::uint64_t length = 0;           // the announced Content-Length
  std::optional<Answer> after_drain;  // a refusal sent once the (short) body has been dropped

  std::string header(const char* lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

}  // namespace

struct HttpServer::Impl {
  const Settings& settings;
  ApiBoundary boundary;
  const Router& router;
  fs::path static_dir;
  fs::path releases_dir;
  std::set<std::string> trusted_proxies;
  WorkerPool pool;
  ConnectionGuard guard;
  MHD_Daemon* daemon = nullptr;
  std::atomic<std::size_t> body_bytes{0};
  std::mutex stop_m;
  std::condition_variable stop_cv;
  bool stop_requested = false;
  // Suspended requests waiting out kRefusalDelay, by the moment they are resumed.
  std::mutex delay_m;
  std::condition_variable delay_cv;
  std::multimap<std::chrono::steady_clock::time_point, MHD_Connection*> delayed;
  bool delay_stopping = false;
  std::thread delayer;
  // Requests begun and not yet finished: shutdown waits for them. While draining, every answer closes its
  // connection.
  std::mutex open_m;
  std::condition_variable open_cv;
  std::size_t open_requests = 0;
  std::atomic<bool> draining{false};

  void request_opened() {
    std::lock_guard<std::mutex> g(open_m);
    ++open_requests;
  }
  void request_closed() {
    {
      std::lock_guard<std::mutex> g(open_m);
      --open_requests;
    }
    open_cv.notify_all();
  }
  bool wait_for_open_requests(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(open_m);
    return open_cv.wait_for(lock, limit, [this] { return open_requests == 0; });
  }

  void run_delayer() {
    std::unique_lock<std::mutex> lock(delay_m);
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      while (!delayed.empty() && (delay_stopping || delayed.begin()->first <= now)) {
        MHD_resume_connection(delayed.begin()->second);
        delayed.erase(delayed.begin());
      }
      if (delay_stopping) return;
      if (delayed.empty())
        delay_cv.wait(lock);
      else
        delay_cv.wait_until(lock, delayed.begin()->first);
    }
  }

  void stop_delayer() {
    {
      std::lock_guard<std::mutex> g(delay_m);
      delay_stopping = true;
    }
    delay_cv.notify_all();
    if (delayer.joinable()) delayer.join();
  }

  // Answers `a` once kRefusalDelay has passed (the connection suspended meanwhile).
  MHD_Result refuse_later(Exchange& ex, Answer a) {
    ex.answer = std::move(a);
    ex.phase = Exchange::Phase::authorising;  // resumed like a failed token check: the answer, after the body
    MHD_suspend_connection(ex.conn);
    {
      std::lock_guard<std::mutex> g(delay_m);
      if (delay_stopping) {
        MHD_resume_connection(ex.conn);
        return MHD_YES;
      }
      delayed.emplace(std::chrono::steady_clock::now() + kRefusalDelay, ex.conn);
    }
    delay_cv.notify_all();
    return MHD_YES;
  }

  Impl(const Settings& st, ApiBoundary b, const Router& r, fs::path s, fs::path rel)
      : settings(st),
        boundary(std::move(b)),
        router(r),
        static_dir(std::move(s)),
        releases_dir(std::move(rel)),
        trusted_proxies(st.trusted_proxies.begin(), st.trusted_proxies.end()),
        pool(static_cast<std::size_t>(st.workers), static_cast<std::size_t>(st.queue_limit)),
        guard(st.per_address_connections, std::chrono::seconds(st.header_timeout_s), trusted_proxies) {}

  // ---- answers ----

  void add_cors(const Exchange& ex, Answer& a) const {
    auto origin = ex.header("origin");
    if (!origin.empty() && origin_allowed(settings.cors_origins, origin)) {
      a.headers.emplace_back("Access-Control-Allow-Origin", origin);
      a.headers.emplace_back("Access-Control-Expose-Headers", "X-Next-Cursor");
      a.headers.emplace_back("Vary", "Origin");
    }
  }

  Answer api_error(const Exchange& ex, int status, const std::string& message, bool close = false) const {
    Answer a = Answer::error(status, message, ex.match.body && ex.match.body->file_upload);
    add_cors(ex, a);
    a.close = close;
    return a;
  }

  void log_failure(const std::exception& e, const Exchange& ex) const {
    std::cerr << "zaykora-cloud: error on " << ex.method << " " << ex.path << ": " << e.what() << std::endl;
  }
  Answer failure_answer(const FailureAnswer& found, const std::exception& e, const Exchange& ex) const {
    if (found.outage) {
      std::cerr << "zaykora-cloud: " << found.message << " (" << ex.method << " " << ex.path << "): " << e.what()
                << std::endl;
    }
    Answer a = Answer::error(found.status, found.message, ex.match.body && ex.match.body->file_upload);
    if (found.retry_later) a.headers.emplace_back("Retry-After", "1");
    return a;
  }
  // A failure outside a handler (the token check, reading the body): only an outage is answered as what it is,
  // and since the body may still be unread, the connection closes.
  Answer work_failure(const std::exception& e, const Exchange& ex) const {
    const auto found = boundary.answer_for(e);
    if (!found || !found->outage) {
      log_failure(e, ex);
      return Answer::error(500, "Internal server error");
    }
    Answer a = failure_answer(*found, e, ex);
    a.close = true;
    add_cors(ex, a);
    return a;
  }

  static void destroy_text(void* text) { delete static_cast<std::string*>(text); }

  // On every answer: no content sniffing; pages of the interface may not be framed and run scripts of this
  // origin only.
  template <class Add>
  static void add_safety_headers(const Answer& a, Add add) {
    add("X-Content-Type-Options", "nosniff");
    for (const auto& [k, v] : a.headers)
      if (k == "Content-Type" && v.rfind("text/html", 0) == 0) {
        add("Content-Security-Policy", kPageSecurityPolicy);
        add("X-Frame-Options", "DENY");
      }
  }

  MHD_Result queue(Exchange& ex, Answer a) {
    MHD_Response* r;
    if (a.fd >= 0) {
      r = MHD_create_response_from_fd64(a.fd_size, a.fd);
    } else {
      auto* text = new std::string(std::move(a.body));
      r = MHD_create_response_from_buffer_with_free_callback_cls(text->size(), text->data(), &destroy_text, text);
    }
    if (!r) return MHD_NO;
    for (const auto& [k, v] : a.headers) MHD_add_response_header(r, k.c_str(), v.c_str());
    add_safety_headers(a, [r](const char* k, const char* v) { MHD_add_response_header(r, k, v); });
    if (a.close || draining) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result ok = MHD_queue_response(ex.conn, static_cast<unsigned>(a.status), r);
    MHD_destroy_response(r);
    ex.phase = Exchange::Phase::answered;
    return ok;
  }

  // A refusal before the body: a short announced body is dropped first (keeping the connection usable), a long
  // or chunked one is never read.
  MHD_Result refuse(Exchange& ex, Answer a) {
    if (ex.length > 0 && ex.length <= kDrainLimit && !a.close) {
      ex.after_drain = std::move(a);
      ex.phase = Exchange::Phase::reading;
      return MHD_YES;
    }
    a.close = true;
    return queue(ex, std::move(a));
  }

  // While a body is arriving the library cannot queue an answer: it is written straight to the socket, and the
  // connection is then dropped without reading the rest.
  MHD_Result refuse_mid_body(Exchange& ex, int status, const std::string& message) {
    Answer a = ex.api ? api_error(ex, status, message, true) : Answer::error(status, message);
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " " + status_reason(status) + "\r\n";
    for (const auto& [k, v] : a.headers) raw += k + ": " + v + "\r\n";
    add_safety_headers(a, [&raw](const char* k, const char* v) { raw += std::string(k) + ": " + v + "\r\n"; });
    raw += "Connection: close\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\n\r\n" + a.body;
    if (const auto* info = MHD_get_connection_info(ex.conn, MHD_CONNECTION_INFO_CONNECTION_FD))
      (void)!::send(info->connect_fd, raw.data(), raw.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ex.phase = Exchange::Phase::answered;
    return MHD_NO;
  }

  // Hands work to the pool with the connection suspended; the worker fills ex.answer (or nothing, to let the
  // request go on) and resumes it. A full queue is answered 503 at once.
  MHD_Result hand_off(Exchange& ex, Exchange::Phase phase, std::function<void(Exchange&)> work) {
    ex.phase = phase;
    MHD_suspend_connection(ex.conn);
    Exchange* p = &ex;
    bool queued = pool.try_submit([this, p, work = std::move(work)] {
      try {
        work(*p);
      } catch (const std::exception& e) {
        p->answer = work_failure(e, *p);
      }
      MHD_resume_connection(p->conn);
    });
    if (!queued) {
      ex.answer = ex.api ? api_error(ex, 503, "The service is busy; please retry", false)
                         : Answer::error(503, "The service is busy; please retry");
      ex.answer->headers.emplace_back("Retry-After", "1");
      MHD_resume_connection(ex.conn);
    }
    return MHD_YES;
  }

  // ---- the request head ----

  MHD_Result begin(MHD_Connection* conn, const char* url, const char* method, Exchange& ex) {
    ex.conn = conn;
    if (const auto* info = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
      ex.guard = static_cast<ConnectionGuard::Conn*>(info->socket_context);
    if (ex.guard) guard.request_started(ex.guard);
    ex.method = method;
    ex.path = url;
    MHD_get_connection_values(
        conn, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
          std::string name = key;
          for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          auto& headers = static_cast<Exchange*>(cls)->headers;
          auto [it, fresh] = headers.emplace(name, value ? value : "");
          if (!fresh) it->second += std::string(",") + (value ? value : "");
          return MHD_YES;
        },
        &ex);
    MHD_get_connection_values(
        conn, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
          static_cast<Exchange*>(cls)->query.emplace(key, value ? value : "");
          return MHD_YES;
        },
        &ex);
    if (const auto* info = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
      ex.client_address = address_text(info->client_addr);
    if (trusted_proxies.count(ex.client_address)) {
      auto forwarded = ex.header("x-forwarded-for");
      auto comma = forwarded.rfind(',');
      auto last =
          std::string(trim(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1), kHeaderBlanks));
      if (!last.empty()) ex.client_address = last;
    }
    ex.api = is_api(ex.path);

    const bool has_length = ex.headers.count("content-length") > 0;
    const bool has_encoding = ex.headers.count("transfer-encoding") > 0;
    std::uint64_t length = 0;
    if (has_length) length = std::strtoull(ex.header("content-length").c_str(), nullptr, 10);
    ex.length = length;
    // Two framings at once is how requests are smuggled past proxies: refused, and the connection closed.
    if (has_length && has_encoding)
      return queue(
          ex, ex.api ? api_error(ex, 400, "A request may not carry both Content-Length and Transfer-Encoding", true)
                     : close_after(Answer::error(400, "Bad Request")));
    if (has_length && ex.header("content-length").find(',') != std::string::npos)  // sent twice
      return queue(ex, ex.api ? api_error(ex, 400, "A request may carry one Content-Length only", true)
                              : close_after(Answer::error(400, "Bad Request")));
    if (has_encoding && !iequals(std::string(trim(ex.header("transfer-encoding"), kHeaderBlanks)), "chunked"))
      return queue(ex, ex.api ? api_error(ex, 400, "Unsupported Transfer-Encoding", true)
                              : close_after(Answer::error(400, "Bad Request")));
    const bool has_body = has_encoding || length > 0;

    if (!ex.api) {
      if (ex.method != "GET" && ex.method != "HEAD") return refuse_if(has_body, ex, Answer::error(404, "Not Found"));
      ex.cap = kInterfaceBodyCap;
      if (length > ex.cap) return refuse(ex, Answer::error(413, "The request body is too large"));
      return MHD_YES;
    }

    if (ex.method == "OPTIONS") return refuse_if(has_body, ex, preflight(ex));
    ApiRequest probe;
    probe.method = ex.method == "HEAD" ? "GET" : ex.method;
    probe.path = api_path(ex.path);
    ex.match = router.find(probe);
    if (!ex.match.handler) {
      auto a = ex.match.path_known ? api_error(ex, 405, "Method not allowed")
                                   : api_error(ex, 404, "Cannot " + ex.method + " " + ex.path);
      return refuse_if(has_body, ex, std::move(a));
    }
    const BodyRule& rule = *ex.match.body;
    ex.cap = rule.max_body;
    if (length > ex.cap) return refuse(ex, api_error(ex, 413, "The request body is too large"));
    // A body is JSON and says so: a page of another site can post a plain-text or form body without asking
    // first (no preflight), but never one typed application/json. Uploads keep their multipart form.
    if (has_body && !rule.file_upload && !is_json_type(ex.header("content-type")))
      return refuse(ex, api_error(ex, 415, "The request body must be JSON (Content-Type: application/json)"));
    if (rule.screen) {
      try {
        rule.screen(ex.client_address);
      } catch (const ApiError& e) {
        Answer a = api_error(ex, e.status(), e.what());
        if (e.status() == 429 || e.status() == 503) a.headers.emplace_back("Retry-After", "1");
        return refuse_later(ex, std::move(a));
      }
    }
    const bool read_after_auth =
        ex.match.access == Access::signed_in && (rule.file_upload || has_encoding || length > kReadBeforeAuthLimit);
    if (read_after_auth) return hand_off(ex, Exchange::Phase::authorising, [this](Exchange& e) { authorise(e); });
    return start_body(ex);
  }

  static Answer close_after(Answer a) {
    a.close = true;
    return a;
  }
  // An answer that needs no body: any body sent is refused as above.
  MHD_Result refuse_if(bool has_body, Exchange& ex, Answer a) {
    return has_body ? refuse(ex, std::move(a)) : queue(ex, std::move(a));
  }

  static std::string api_path(const std::string& path) {
    auto p = path.substr(4);
    return p.empty() ? "/" : p;
  }

  Answer preflight(const Exchange& ex) const {
    auto origin = ex.header("origin");
    if (!origin_allowed(settings.cors_origins, origin)) return api_error(ex, 403, "Origin not allowed");
    Answer a;
    a.status = 204;
    add_cors(ex, a);
    a.headers.emplace_back("Access-Control-Allow-Methods", kCorsAllowMethods);
    a.headers.emplace_back("Access-Control-Allow-Headers", kCorsAllowHeaders);
    a.headers.emplace_back("Access-Control-Max-Age", "600");
    return a;
  }

  // On a worker: the token (and the route's own check) before the body is read.
  void authorise(Exchange& ex) {
    ex.principal = boundary.authenticate(std::string(ex.header("authorization")));
    if (!ex.principal) {
      ex.answer = api_error(ex, 401, "Unauthorized", true);
      return;
    }
    if (ex.match.body->authorize) {
      try {
        ex.match.body->authorize(*ex.principal);
      } catch (const ApiError& e) {
        ex.answer = api_error(ex, e.status(), e.what(), true);
      }
    }
  }

  MHD_Result start_body(Exchange& ex) {
    ex.phase = Exchange::Phase::reading;
    if (ex.match.body && ex.match.body->file_upload) {
      ex.upload_dir = releases_dir;
      ex.form = MHD_create_post_processor(ex.conn, 64 * 1024, &form_part, &ex);
      if (!ex.form) return queue(ex, api_error(ex, 400, "The upload must be a multipart form", true));
    }
    return MHD_YES;
  }

  // ---- the body ----

  static MHD_Result form_part(void* cls, MHD_ValueKind, const char* key, const char* filename, const char*, const char*,
                              const char* data, uint64_t, size_t size) {
    auto& ex = *static_cast<Exchange*>(cls);
    if (!key) return MHD_YES;
    if (filename) {
      auto it = ex.files.find(key);
      if (it == ex.files.end()) {
        StoredPart part;
        part.filename = filename;
        part.path = ex.upload_dir / ("." + new_uuid() + ".upload");
        part.fd = UniqueFd(open_retrying(part.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!part.fd) {
          ex.form_error = "The file could not be stored";
          return MHD_NO;
        }
        it = ex.files.emplace(key, std::move(part)).first;
      }
      auto& part = it->second;
      if (write_all(part.fd.get(), std::string_view(data, size))) {
        ex.form_error = "The file could not be stored";
        return MHD_NO;
      }
      part.size += size;
      return MHD_YES;
    }
    auto& field = ex.fields[key];
    if (field.size() + size > kMaxFormField) {
      ex.form_error = std::string("The form field ") + key + " is too long";
      return MHD_NO;
    }
    field.append(data, size);
    return MHD_YES;
  }

  MHD_Result take_body(Exchange& ex, const char* data, size_t size) {
    ex.received += size;
    if (ex.after_drain) return ex.received <= kDrainLimit ? MHD_YES : MHD_NO;
    if (ex.received > ex.cap) return refuse_mid_body(ex, 413, "The request body is too large");
    if (ex.form) {
      if (MHD_post_process(ex.form, data, size) != MHD_YES)
        return refuse_mid_body(
            ex, ex.form_error.empty() ? 400 : 500,
            ex.form_error.empty() ? "The upload is not a well-formed multipart form" : ex.form_error);
      return MHD_YES;
    }
    if (body_bytes.fetch_add(size) + size > kBodyMemoryBudget) {
      body_bytes.fetch_sub(size);
      return refuse_mid_body(ex, 503, "The service is busy; please retry");
    }
    ex.budgeted += size;
    ex.body.append(data, size);
    return MHD_YES;
  }

  // ---- the handlers, on a worker ----

  void run_api(Exchange& ex) {
    ApiRequest api;
    api.method = ex.method == "HEAD" ? "GET" : ex.method;
    api.path = api_path(ex.path);
    api.query = ex.query;
    api.body = std::move(ex.body);
    api.client_address = ex.client_address;
    if (auto key = ex.headers.find("idempotency-key"); key != ex.headers.end()) api.idempotency_key = key->second;
    api.form = ex.fields;
    for (auto& [name, part] : ex.files) api.files[name] = UploadedFile{part.filename, part.path, part.size};
    const bool is_upload = ex.match.body && ex.match.body->file_upload;
    Answer a;
    // The service's one error convention is an exception boundary, and this is it: handlers throw, and every
    // throw becomes an answer here. ApiError carries its own status and message; database errors, a full hashing
    // queue and malformed JSON have fixed answers; anything else is logged and answered 500. Pure code from
    // common/ answers Result<T> or std::optional instead of throwing; the handler that meets such a failure
    // throws the ApiError it stands for.
    try {
      auto match = router.find(api);
      if (!match.handler) throw not_found("Cannot " + ex.method + " " + ex.path);
      if (match.access == Access::signed_in) {
        api.principal = ex.principal ? ex.principal : boundary.authenticate(std::string(ex.header("authorization")));
        if (!api.principal) throw unauthorized();
      }
      ApiResponse out = (*match.handler)(api);
      a.status = out.status;
      if (out.body) {
        a.body = dump_json(*out.body);
        a.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
      } else if (!out.raw_json.empty()) {
        a.body = std::move(out.raw_json);
        a.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
      }
      for (auto& h : out.headers) a.headers.push_back(std::move(h));
    } catch (const ApiError& e) {
      json body = error_body(e.status(), e.what(), e.extra());
      if (is_upload) body["error"] = e.what();
      a = Answer::json_body(e.status(), body);
      if (e.status() == 503 || e.status() == 429) a.headers.emplace_back("Retry-After", "1");
    } catch (const json::exception& e) {
      a = Answer::error(400, std::string("Bad request: ") + e.what(), is_upload);
    } catch (const std::exception& e) {
      if (const auto found = boundary.answer_for(e)) {
        a = failure_answer(*found, e, ex);
      } else {
        log_failure(e, ex);
        a = Answer::error(500, "Internal server error", is_upload);
      }
    }
    add_cors(ex, a);
    ex.answer = std::move(a);
  }

  Answer file_answer(const fs::path& file, bool long_cache) const {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Answer::error(404, "Not Found");
    Answer a;
    a.fd = fd.release();  // the library closes it once the answer is sent
    a.fd_size = static_cast<std::uint64_t>(st.st_size);
    a.headers.emplace_back("Content-Type", content_type_for(file));
    a.headers.emplace_back("Cache-Control", long_cache ? "public, max-age=31536000, immutable" : "no-cache");
    return a;
  }

  void run_static(Exchange& ex) {
    if (ex.path.rfind("/releases/", 0) == 0) {
      // Uploaded files are downloads, whatever their names say: never a page or a script of this origin.
      auto file = resolve_static(releases_dir, ex.path.substr(std::string("/releases").size()));
      if (!file) {
        ex.answer = Answer::error(404, "Not Found");
        return;
      }
      Answer a = file_answer(*file, false);
      for (auto& [k, v] : a.headers)
        if (k == "Content-Type") v = "application/octet-stream";
      if (a.fd >= 0)
        a.headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"" + sanitize_file_name(file->filename().string()) + "\"");
      ex.answer = std::move(a);
      return;
    }
    auto file = resolve_static(static_dir, ex.path);
    if (!file && looks_like_route(ex.path)) file = resolve_static(static_dir, "/index.html");
    ex.answer = file ? file_answer(*file, ex.path.rfind("/assets/", 0) == 0) : Answer::error(404, "Not Found");
  }

  // ---- the library's callbacks ----

  MHD_Result proceed(Exchange& ex, const char* data, size_t* size) {
    switch (ex.phase) {
      case Exchange::Phase::authorising:  // resumed after the token check; the body comes next
        if (ex.answer) {
          Answer a = std::move(*ex.answer);
          ex.answer.reset();
          return refuse(ex, std::move(a));
        }
        return start_body(ex);
      case Exchange::Phase::reading:
        if (*size > 0) {
          const size_t n = *size;
          *size = 0;
          return take_body(ex, data, n);
        }
        if (ex.after_drain) return queue(ex, std::move(*ex.after_drain));
        if (ex.form) {
          MHD_destroy_post_processor(ex.form);
          ex.form = nullptr;
          if (!ex.form_error.empty()) return queue(ex, api_error(ex, 500, ex.form_error));
        }
        for (auto& [name, part] : ex.files) part.fd.reset();
        if (ex.api && ex.match.body && ex.match.body->instant && ex.match.access == Access::open) {
          run_api(ex);
          return queue(ex, std::move(*ex.answer));
        }
        if (ex.api) return hand_off(ex, Exchange::Phase::working, [this](Exchange& e) { run_api(e); });
        return hand_off(ex, Exchange::Phase::working, [this](Exchange& e) { run_static(e); });
      case Exchange::Phase::working:  // resumed with the answer
        if (!ex.answer) ex.answer = Answer::error(500, "Internal server error");
        return queue(ex, std::move(*ex.answer));
      case Exchange::Phase::answered:
        *size = 0;
        return MHD_YES;
    }
    return MHD_NO;
  }

  void finished(Exchange* ex) {
    if (!ex) return;
    if (ex->form) MHD_destroy_post_processor(ex->form);
    for (auto& [name, part] : ex->files) {
      part.fd.reset();
      std::error_code ec;
      fs::remove(part.path, ec);  // still there unless the handler kept it
    }
    body_bytes.fetch_sub(ex->budgeted);
    if (ex->guard) guard.request_finished(ex->guard);
    delete ex;
    request_closed();
  }
};

// ---- the library's entry points ----

namespace {

// The per-connection and per-request callbacks reach the server through their closure argument.
struct Callbacks {
  static MHD_Result accept(void* cls, const sockaddr* addr, socklen_t) {
    auto* self = static_cast<HttpServer::Impl*>(cls);
    return self->guard.admit(address_text(addr)) ? MHD_YES : MHD_NO;
  }
  static void connection(void* cls, MHD_Connection* conn, void** socket_context, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<HttpServer::Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* fd = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CONNECTION_FD);
      const auto* addr = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      *socket_context = self->guard.opened(fd ? fd->connect_fd : -1, addr ? address_text(addr->client_addr) : "");
    } else if (*socket_context) {
      self->guard.closed(static_cast<ConnectionGuard::Conn*>(*socket_context));
      *socket_context = nullptr;
    }
  }
  static MHD_Result request(void* cls, MHD_Connection* conn, const char* url, const char* method, const char*,
                            const char* data, size_t* size, void** req_cls) {
    auto* self = static_cast<HttpServer::Impl*>(cls);
    if (!*req_cls) {
      auto* ex = new Exchange;
      *req_cls = ex;
      self->request_opened();
      return self->begin(conn, url, method, *ex);
    }
    return self->proceed(*static_cast<Exchange*>(*req_cls), data, size);
  }
  static void completed(void* cls, MHD_Connection*, void** req_cls, MHD_RequestTerminationCode) {
    static_cast<HttpServer::Impl*>(cls)->finished(static_cast<Exchange*>(*req_cls));
    *req_cls = nullptr;
  }
  static void quiet(void*, const char*, va_list) {}
};

}  // namespace

HttpServer::HttpServer(const Settings& settings, ApiBoundary boundary, const Router& router, fs::path static_dir,
                       fs::path releases_dir)
    : impl_(std::make_unique<Impl>(settings, std::move(boundary), router, std::move(static_dir),
                                   std::move(releases_dir))) {}

HttpServer::~HttpServer() {
  stop();
  shutdown(std::chrono::milliseconds(0));
  impl_->guard.stop_sweeper();
}

bool HttpServer::shutdown(std::chrono::milliseconds grace) {
  auto& s = *impl_;
  if (!s.daemon) return true;
  s.draining = true;
  const MHD_socket listener = MHD_quiesce_daemon(s.daemon);
  const UniqueFd listener_owner(listener);  // closed on the way out, after the daemon stopped
  // The library's thread may still look at the socket until the daemon stops, so it is closed only then; shut
  // down now, it stops listening at once, and new connections are refused instead of waiting in the backlog.
  if (listener != MHD_INVALID_SOCKET) ::shutdown(listener, SHUT_RDWR);
  const bool finished = s.wait_for_open_requests(grace);
  // Every suspended request is resumed by its worker before the pool ends; only then may the daemon stop.
  s.stop_delayer();
  s.pool.shutdown();
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  return finished;
}

int HttpServer::bind() {
  auto& st = impl_->settings;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string host = st.listen_host == "localhost" ? "127.0.0.1" : st.listen_host;
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(st.listen_port).c_str(), &hints, &found) != 0 ||
      !found)
    return -1;
  sockaddr_storage where{};
  std::memcpy(&where, found->ai_addr, found->ai_addrlen);
  const bool v6 = found->ai_family == AF_INET6;
  freeaddrinfo(found);

  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (v6) flags |= MHD_USE_IPv6;
  auto* impl = impl_.get();
  impl->daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(st.listen_port), &Callbacks::accept, impl, &Callbacks::request, impl,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&where), MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connection,
      impl, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, impl, MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(st.max_connections), MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(st.idle_timeout_s), MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(64 * 1024),
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::quiet, nullptr, MHD_OPTION_END);
  if (!impl->daemon) return -1;
  impl->guard.start_sweeper();
  impl->delayer = std::thread([impl] { impl->run_delayer(); });
  const auto* info = MHD_get_daemon_info(impl->daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : st.listen_port;
}

void HttpServer::run() {
  std::unique_lock<std::mutex> lock(impl_->stop_m);
  impl_->stop_cv.wait(lock, [this] { return impl_->stop_requested; });
}

void HttpServer::stop() {
  {
    std::lock_guard<std::mutex> g(impl_->stop_m);
    impl_->stop_requested = true;
  }
  impl_->stop_cv.notify_all();
}

}  // namespace zk::service

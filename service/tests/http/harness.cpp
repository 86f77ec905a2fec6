/*
 * Runs the real service as a child process, talks to it over HTTP and prepares data for the tests.
 * start() makes a scratch folder, forks, and learns the port from the child's output, which a
 * detached thread collects for output(). Requests go through Api::raw() or Api::upload(), with a
 * new client each, and to_reply() turns the result into a Reply. make_venue() uses these calls to
 * fill a restaurant and sign in its owner and a waiter. Once a child is reaped, pid_ becomes -1,
 * which the methods that end a process rely on.
 */
#include "service/tests/http/harness.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace zk::test {

namespace fs = std::filesystem;

// Writing to a connection the server has closed must fail, not end the test run.
static const bool kIgnoreSigpipe = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

// Sends the bytes as they are, so a test can send requests an HTTP client would not build. Returns
// what arrived, or an empty string when the connection fails.
std::string raw_exchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return "";
  }
  (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      // A pause of 100 ms ends the exchange only once the headers and a "}" have arrived. On a
      // connection left open, an answer without "}" takes the full 5 seconds.
      if (out.find("\r\n\r\n") != std::string::npos && out.find("}") != std::string::npos) break;
      continue;
    }
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

bool using_postgres() {
  const char* pg = std::getenv("ZK_TEST_PG");
  return pg && *pg;
}

// The process id keeps parallel test runs apart, the counter the folders of one run. A leftover
// folder of the same name is cleared first.
static fs::path new_scratch() {
  static std::atomic<int> counter{0};
  auto dir =
      fs::temp_directory_path() / ("zk-service-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Removes scratch folders at exit, even when a test fails.
struct ScratchCleaner {
  std::mutex m;
  std::vector<fs::path> dirs;
  ~ScratchCleaner() {
    for (auto& d : dirs) {
      // The overload with an error code does not throw, so a folder that can't be removed doesn't
      // keep the others from being removed.
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }
};
static ScratchCleaner& cleaner() {
  static ScratchCleaner c;
  return c;
}

// The SQLite file goes with the scratch folder. For PostgreSQL each call creates a new database
// and throws when that fails.
std::string fresh_database_url(const fs::path& scratch) {
  if (!using_postgres()) return "sqlite:" + (scratch / "zaykora.db").string();
  static std::atomic<int> counter{0};
  std::string base = std::getenv("ZK_TEST_PG");
  std::string name = "zk_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  PGconn* c = PQconnectdb(base.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // Copied before PQfinish(), which frees the memory the message points to.
    std::string err = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("cannot reach the test PostgreSQL: " + err);
  }
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  std::string err = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + err);
  // Same server and socket, another database.
  auto q = base.find("/postgres?");
  // Needs a base that contains "/postgres?", question mark included: one ending in
  // "/postgres?host=/tmp" then ends in "/zk_test_4711_0?host=/tmp".
  return base.substr(0, q) + "/" + name + base.substr(q + std::string("/postgres").size());
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) stop();
}

// Returns once the service has printed its port; throws if it exits first or takes over 60
// seconds. Passing the db_url and data_dir of an earlier run starts on its data. End a running
// process first, since pid_ is overwritten.
void ServiceProcess::start(Options o) {
  scratch_ = new_scratch();
  {
    std::lock_guard<std::mutex> g(cleaner().m);
    cleaner().dirs.push_back(scratch_);
  }
  db_url_ = o.db_url.empty() ? fresh_database_url(scratch_) : o.db_url;
  data_dir_ = o.data_dir.empty() ? scratch_ / "data" : o.data_dir;
  fs::create_directories(scratch_ / "ui");
  // Port 0 lets the system pick a free port, so services can run side by side; the real one is
  // read from the output.
  std::vector<std::string> args = {ZK_CLOUD_BIN,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--db",
                                   db_url_,
                                   "--data-dir",
                                   data_dir_.string(),
                                   "--static-dir",
                                   (scratch_ / "ui").string(),
                                   "--superadmin-email",
                                   kSuperEmail,
                                   "--superadmin-password",
                                   kSuperPassword};
  for (auto& a : o.extra_args) args.push_back(a);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  // The kernel ties the signal below to the thread that called fork(), so call start() from a
  // thread that lives as long as the service is needed.
  if (pid_ == 0) {
    // The service dies with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Settings come from the flags only.
    for (const char* var : {"ZK_LISTEN", "ZK_DB", "ZK_DATA_DIR", "ZK_STATIC_DIR", "ZK_SEED_DEMO", "ZK_CORS_ORIGINS",
                            "ZK_UTC_OFFSET", "ZK_SUPERADMIN_EMAIL", "ZK_SUPERADMIN_PASSWORD"})
      unsetenv(var);
    execv(argv[0], argv.data());
    // Reached only when execv() fails. _exit() skips static destructors; with exit() the child's
    // copy of ScratchCleaner would delete the folders the test process still uses.
    _exit(127);
  }
  // While the parent held a write end, read() would never report the end of the output and
  // output_closed_ would stay false.
  close(fds[1]);
  // Shared with the reader thread, which may outlive this object. A restart makes new ones, so
  // output() covers the latest run only.
  output_ = std::make_shared<std::string>();
  output_mutex_ = std::make_shared<std::mutex>();
  output_closed_ = std::make_shared<std::atomic<bool>>(false);
  auto port_found = std::make_shared<std::atomic<int>>(0);
  // Copies the pointers instead of capturing this. It reads on after the port is found, because a
  // full pipe would block the service.
  std::thread([fd = fds[0], out = output_, m = output_mutex_, closed = output_closed_, port_found] {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      std::lock_guard<std::mutex> g(*m);
      out->append(buf, static_cast<size_t>(n));
      auto pos = out->find("listening on http://127.0.0.1:");
      // A read can end in the middle of the number, so the port is taken only once its newline is
      // there. 30 is the length of the text searched for.
      if (pos != std::string::npos && *port_found == 0) {
        auto end = out->find('\n', pos);
        if (end != std::string::npos) *port_found = std::stoi(out->substr(pos + 30, end - pos - 30));
      }
    }
    close(fd);
    *closed = true;
  }).detach();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (*port_found == 0) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Already reaped: without -1, the destructor would signal a process id that may belong to
      // another process by now. On the timeout below pid_ stays set, so the destructor still ends
      // the child.
      pid_ = -1;
      throw std::runtime_error("zaykora-cloud exited at start:\n" + output());
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("zaykora-cloud did not start:\n" + output());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  port_ = *port_found;
}

std::string ServiceProcess::output() const {
  if (!output_mutex_) return "";
  std::lock_guard<std::mutex> g(*output_mutex_);
  return *output_;
}

// Call only with a child to reap: waitpid() on -1 would wait for any child of the test process.
// There is no time limit.
void ServiceProcess::wait_exit() {
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Gives the service about 5 seconds (500 waits of 10 ms) to shut down, then kills it. Does nothing
// when no process runs.
void ServiceProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  wait_exit();
}

// SIGKILL can't be caught, so no shutdown code runs in the service.
void ServiceProcess::crash() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  wait_exit();
}

// Returns the raw waitpid() status, to be read with WIFEXITED and WEXITSTATUS: exit code 1 arrives
// as 256 on Linux. No value means that nothing was running, or that the limit passed and the
// process was killed.
std::optional<int> ServiceProcess::signal_and_wait(int signal, std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // The last lines it printed may still be in the pipe: callers read them next.
      while (!*output_closed_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  crash();
  return std::nullopt;
}

std::string Reply::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

// With ZK_RECORD_RESPONSES set, every answer is appended to that file as one JSON line, so that the answers can be
// checked against service/openapi.yaml after the suite ran.
static void record_answer(const std::string& method, const std::string& path, const httplib::Response& r) {
  static const char* file = std::getenv("ZK_RECORD_RESPONSES");
  if (!file || !*file) return;
  static std::mutex m;
  json line{{"method", method},
            {"path", path},
            {"status", r.status},
            {"contentType", r.get_header_value("Content-Type")},
            {"body", r.body}};
  std::lock_guard<std::mutex> g(m);
  // Bodies that are not valid UTF-8 would make dump() throw; the replace handler puts U+FFFD there
  // instead. Line breaks in a body are escaped, so each answer stays on one line.
  std::ofstream(file, std::ios::app) << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

static Reply to_reply(const httplib::Result& r, const std::string& method = "", const std::string& path = "") {
  Reply out;
  if (!r) {
    // -1 means no HTTP answer at all, such as a refused connection or a timeout.
    out.status = -1;
    return out;
  }
  if (!method.empty()) record_answer(method, path, *r);
  out.status = r->status;
  out.raw = r->body;
  for (const auto& [k, v] : r->headers) out.headers.emplace(k, v);
  if (!r->body.empty()) {
    // Text that isn't JSON leaves body null instead of throwing; raw keeps it.
    out.body = json::parse(r->body, nullptr, false);
    if (out.body.is_discarded()) out.body = nullptr;
  }
  return out;
}

static httplib::Client client(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(60, 0);
  c.set_write_timeout(60, 0);
  c.set_connection_timeout(10, 0);
  return c;
}

// Sends the path unchanged. An Authorization in extra is added beside the token's header, so use
// an Api without a token to send your own. A body given with GET, OPTIONS or HEAD is dropped.
Reply Api::raw(const std::string& method, const std::string& path, const std::string& body,
               const std::map<std::string, std::string>& extra) const {
  auto c = client(port_);
  httplib::Headers h;
  if (!token_.empty()) h.emplace("Authorization", "Bearer " + token_);
  for (const auto& [k, v] : extra) h.emplace(k, v);
  const std::string& url = path;
  if (method == "GET") return to_reply(c.Get(url, h), method, url);
  if (method == "DELETE" && body.empty()) return to_reply(c.Delete(url, h), method, url);
  if (method == "OPTIONS") return to_reply(c.Options(url, h));
  if (method == "HEAD") return to_reply(c.Head(url, h));
  std::string type = "application/json";
  // The calls below take the type as an argument of their own; left in h as well, the header could
  // go out twice. The key is matched in exactly this spelling.
  auto it = extra.find("Content-Type");
  if (it != extra.end()) {
    type = it->second;
    h.erase("Content-Type");
  }
  if (method == "POST") return to_reply(c.Post(url, h, body, type), method, url);
  if (method == "PUT") return to_reply(c.Put(url, h, body, type), method, url);
  if (method == "PATCH") return to_reply(c.Patch(url, h, body, type), method, url);
  if (method == "DELETE") return to_reply(c.Delete(url, h, body, type), method, url);
  throw std::runtime_error("unknown method " + method);
}

// "/tables" becomes "/api/tables", while "/api/tables" stays. A path outside /api needs raw().
static std::string api_path(const std::string& p) { return p.rfind("/api", 0) == 0 ? p : "/api" + p; }

Reply Api::get(const std::string& p) const { return raw("GET", api_path(p), ""); }
Reply Api::del(const std::string& p) const { return raw("DELETE", api_path(p), ""); }
Reply Api::del(const std::string& p, const json& b) const { return raw("DELETE", api_path(p), b.dump()); }
Reply Api::post(const std::string& p, const json& b) const { return raw("POST", api_path(p), b.dump()); }
Reply Api::put(const std::string& p, const json& b) const { return raw("PUT", api_path(p), b.dump()); }
Reply Api::patch(const std::string& p, const json& b) const { return raw("PATCH", api_path(p), b.dump()); }

Reply Api::upload(const std::string& p, const std::string& field, const std::string& filename,
                  const std::string& content) const {
  auto c = client(port_);
  httplib::Headers h;
  if (!token_.empty()) h.emplace("Authorization", "Bearer " + token_);
  httplib::MultipartFormDataItems items = {{field, content, filename, "application/octet-stream"}};
  return to_reply(c.Post(api_path(p), h, items), "POST", api_path(p));
}

Api sign_in(int port, const std::string& email, const std::string& password) {
  Api anon(port);
  auto r = anon.post("/auth/login", {{"email", email}, {"password", password}});
  EXPECT_EQ(r.status, 200) << r.raw;
  if (r.status != 200) return anon;
  return Api(port, r.body["access_token"].get<std::string>());
}

std::string query_escape(const std::string& s) {
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  // Unsigned, because isalnum() isn't defined for negative values and the shift must give 0 to 15:
  // "é" becomes %C3%A9.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

Venue make_venue(const Api& super, const std::string& name, std::optional<double> gst) {
  Venue v;
  v.name = name;
  // Keeps letters and digits in lower case: "Limit Lounge" gives "limitlounge". Names that differ
  // only in spaces or case yield the same address, so use distinct ones within a service.
  std::string slug;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) slug += static_cast<char>(std::tolower(c));
  v.admin_email = "owner@" + slug + ".test";
  json body{{"name", name},
            {"address", "1 Test Street"},
            {"adminEmail", v.admin_email},
            {"adminPassword", "owner-pass"},
            {"adminName", "Owner"}};
  if (gst) body["gstPercentage"] = *gst;
  auto r = super.post("/restaurants", body);
  // ASSERT needs a function returning void, so after a failure here the code goes on to the next
  // line, where a missing id throws.
  EXPECT_EQ(r.status, 201) << r.raw;
  v.id = r.body["id"].get<std::string>();
  v.admin = sign_in(super.port(), v.admin_email, "owner-pass");
  auto s = v.admin.post(
      "/users",
      {{"name", "Waiter"}, {"email", "waiter"}, {"password", "staff-pass"}, {"restaurantId", v.id}, {"role", "STAFF"}});
  EXPECT_EQ(s.status, 201) << s.raw;
  v.staff_email = s.body["email"].get<std::string>();
  v.staff = sign_in(super.port(), v.staff_email, "staff-pass");
  auto c = v.admin.post("/categories", {{"name", "Mains"}, {"restaurantId", v.id}});
  EXPECT_EQ(c.status, 201) << c.raw;
  v.category_id = c.body["id"].get<std::string>();
  // Tests count on this order: item_ids[0] costs 100, item_ids[1] costs 250.
  for (auto [item, price] : {std::pair{"Dal", 100.0}, std::pair{"Biryani", 250.0}}) {
    auto m = v.admin.post("/menu-items", {{"name", item},
                                          {"price", price},
                                          {"categoryId", v.category_id},
                                          {"image", "🍛"},
                                          {"isAvailable", true},
                                          {"restaurantId", v.id}});
    EXPECT_EQ(m.status, 201) << m.raw;
    v.item_ids.push_back(m.body["id"].get<std::string>());
  }
  for (auto label : {"1", "2"}) {
    auto t = v.admin.post("/tables", {{"number", label}, {"capacity", 4}, {"restaurantId", v.id}});
    EXPECT_EQ(t.status, 201) << t.raw;
    v.table_ids.push_back(t.body["id"].get<std::string>());
  }
  return v;
}

}  // namespace zk::test

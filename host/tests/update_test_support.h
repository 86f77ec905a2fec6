// Real parts for the update tests: a loopback HTTP server, minisign keys and signatures, temp folders.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "host/tests/test_files.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zk::test {

namespace fs = std::filesystem;

inline std::string base64(std::string_view data) {
  std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Runs a program without a shell, its standard error into `stderr_file` when given; answers its exit status
// (-1 when it did not exit normally).
inline int run_program(const std::vector<std::string>& args, const fs::path& stderr_file = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string err_path = stderr_file.string();
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    if (!err_path.empty()) {
      int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err_fd, STDERR_FILENO);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A minisign key pair made by the real tool, without a password.
struct MinisignKeys {
  fs::path public_file;
  fs::path secret_file;

  static MinisignKeys generate(const fs::path& dir, const std::string& name = "release") {
    MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
    if (run_program({"minisign", "-G", "-W", "-p", keys.public_file.string(), "-s", keys.secret_file.string()}) != 0)
      throw std::runtime_error("minisign -G failed");
    return keys;
  }

  // The build setting: base64 of the public-key file's text.
  std::string key_setting() const { return base64(read_file(public_file)); }

  // The signature file's text for `file`: default prehashed "ED", or legacy "Ed".
  std::string sign(const fs::path& file, bool legacy) const {
    fs::path sig = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
    std::vector<std::string> args{"minisign", "-S",          "-s", secret_file.string(),
                                  "-m",       file.string(), "-x", sig.string()};
    if (legacy) args.push_back("-l");
    if (run_program(args) != 0) throw std::runtime_error("minisign -S failed");
    return read_file(sig);
  }
};

// The three forms a manifest's signature reaches the terminal in.
enum class SignatureForm { Base64OfFile, FileText, SignatureLine };

inline std::string signature_in_form(const std::string& file_text, SignatureForm form) {
  switch (form) {
    case SignatureForm::Base64OfFile:
      return base64(file_text);
    case SignatureForm::FileText: {
      auto end = file_text.find_last_not_of("\r\n");
      return file_text.substr(0, end + 1);
    }
    case SignatureForm::SignatureLine: {
      auto first_nl = file_text.find('\n');
      auto second_nl = file_text.find('\n', first_nl + 1);
      return file_text.substr(first_nl + 1, second_nl - first_nl - 1);
    }
  }
  return {};
}

// How the loopback server answers one path.
struct Route {
  Route(int status = 200, std::string body = {}, std::string content_type = "application/json",
        bool omit_content_length = false, std::string location = {})
      : status(status),
        body(std::move(body)),
        content_type(std::move(content_type)),
        omit_content_length(omit_content_length),
        location(std::move(location)) {}

  int status;
  std::string body;
  std::string content_type;
  bool omit_content_length;  // sends the body chunked, in pieces of 4 KiB
  std::string location;      // a Location header, for redirects
};

struct RecordedRequest {
  std::string path;
  std::multimap<std::string, std::string> headers;
  bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// An HTTP server on 127.0.0.1 and a free port, answering the routes it is given (404 for others).
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Until it runs, a stop would be missed and the destructor would wait for ever.
    for (int i = 0; i < 10000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_.is_running()) throw std::runtime_error("the loopback server did not start");
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }

  void route(const std::string& path, Route r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void answer(const httplib::Request& req, httplib::Response& res) {
    Route r;
    {
      std::lock_guard lock(mutex_);
      RecordedRequest rec{req.path, {}};
      for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
      requests_.push_back(std::move(rec));
      auto it = routes_.find(req.path);
      if (it == routes_.end()) {
        res.status = 404;
        return;
      }
      r = it->second;
    }
    res.status = r.status;
    if (!r.location.empty()) res.set_header("Location", r.location);
    if (r.omit_content_length) {
      auto body = std::make_shared<std::string>(r.body);
      res.set_chunked_content_provider(r.content_type, [body](size_t offset, httplib::DataSink& sink) {
        if (offset < body->size()) {
          sink.write(body->data() + offset, std::min<size_t>(4096, body->size() - offset));
        } else {
          sink.done();
        }
        return true;
      });
    } else if (r.status != 204) {
      res.set_content(r.body, r.content_type);
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<RecordedRequest> requests_;
};

// A peer that stalls: a server on 127.0.0.1 that accepts every connection, reads the request, sends `prefix`
// (possibly nothing) and then nothing more until it is destroyed.
class StallingServer {
 public:
  explicit StallingServer(std::string prefix = {}) : prefix_(std::move(prefix)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 8) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~StallingServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

 private:
  void run() {
    std::vector<int> clients;
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      clients.push_back(client);
      // The request head, then the prefix; the connection stays open and silent.
      std::string request;
      char buffer[4096];
      while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 50) <= 0) continue;
        ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      ++requests_;
      if (!prefix_.empty()) (void)!::write(client, prefix_.data(), prefix_.size());
    }
    for (int c : clients) ::close(c);
  }

  std::string prefix_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace zk::test

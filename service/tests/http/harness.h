// Test harness: a fresh database for each service process (SQLite file, or a new database in the private
// PostgreSQL named by ZK_TEST_PG), the `zaykora-cloud` process on a free port, and a small JSON HTTP client.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zk::test {

using json = nlohmann::json;

// True when the suite runs against PostgreSQL.
bool using_postgres();
// A fresh, empty database URL for one service process.
std::string fresh_database_url(const std::filesystem::path& scratch_dir);

class ServiceProcess {
 public:
  struct Options {
    std::vector<std::string> extra_args;
    std::string db_url;              // empty: a fresh one
    std::filesystem::path data_dir;  // empty: a fresh one
  };
  ServiceProcess() = default;
  explicit ServiceProcess(Options options) { start(std::move(options)); }
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  void start(Options options);
  void stop();   // SIGTERM and wait
  void crash();  // SIGKILL and wait
  // Sends `signal` and waits up to `limit` for the exit. Answers the wait status, or nothing when the process
  // was still running at the limit (it is then killed).
  std::optional<int> signal_and_wait(int signal, std::chrono::milliseconds limit);
  int port() const { return port_; }
  int pid() const { return pid_; }
  const std::string& db_url() const { return db_url_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::filesystem::path& scratch() const { return scratch_; }
  std::string output() const;  // what the process printed so far

 private:
  void wait_exit();
  int pid_ = -1;
  int port_ = 0;
  std::string db_url_;
  std::filesystem::path data_dir_, scratch_;
  std::shared_ptr<std::string> output_;
  std::shared_ptr<std::mutex> output_mutex_;
  std::shared_ptr<std::atomic<bool>> output_closed_;  // the reader saw the end of the process's output
};

inline constexpr const char* kSuperEmail = "root@zaykora.test";
inline constexpr const char* kSuperPassword = "super-secret-1";

struct Reply {
  int status = 0;
  json body;
  std::string raw;
  std::multimap<std::string, std::string> headers;
  std::string header(const std::string& name) const;
};

class Api {
 public:
  explicit Api(int port, std::string token = "") : port_(port), token_(std::move(token)) {}
  Reply get(const std::string& path) const;
  Reply del(const std::string& path) const;
  Reply del(const std::string& path, const json& body) const;
  Reply post(const std::string& path, const json& body = json::object()) const;
  Reply put(const std::string& path, const json& body) const;
  Reply patch(const std::string& path, const json& body) const;
  Reply raw(const std::string& method, const std::string& path, const std::string& body,
            const std::map<std::string, std::string>& headers = {}) const;
  Reply upload(const std::string& path, const std::string& field, const std::string& filename,
               const std::string& content) const;
  Api with_token(std::string token) const { return Api(port_, std::move(token)); }
  int port() const { return port_; }
  const std::string& token() const { return token_; }

 private:
  int port_;
  std::string token_;
};

// Signs in; fails the test when it does not work.
Api sign_in(int port, const std::string& email, const std::string& password);

// A restaurant made through the API with its ADMIN, one STAFF account, a category with two items, two tables.
struct Venue {
  std::string id, name;
  std::string admin_email, staff_email;
  Api admin{0}, staff{0};
  std::string category_id;
  std::vector<std::string> item_ids;   // prices 100 and 250
  std::vector<std::string> table_ids;  // tables "1" and "2"
};
Venue make_venue(const Api& super, const std::string& name, std::optional<double> gst_percentage = 5.0);

std::string query_escape(const std::string& s);

// Sends raw bytes on a new connection and answers what the server sends back until it closes (or 5 s pass).
std::string raw_exchange(int port, const std::string& request);

}  // namespace zk::test

namespace zk::test {

// One service process shared by every test of a suite (starting one costs a few hundred milliseconds).
template <class Tag>
class SharedServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = new ServiceProcess(ServiceProcess::Options{Tag::args(), "", ""});
    super_ = new Api(sign_in(service_->port(), kSuperEmail, kSuperPassword));
  }
  static void TearDownTestSuite() {
    delete super_;
    delete service_;
    super_ = nullptr;
    service_ = nullptr;
  }
  static ServiceProcess& service() { return *service_; }
  static const Api& super() { return *super_; }
  static Api anon() { return Api(service_->port()); }

 private:
  static inline ServiceProcess* service_ = nullptr;
  static inline Api* super_ = nullptr;
};

}  // namespace zk::test

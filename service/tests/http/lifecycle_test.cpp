// Stopping and readiness: a stop signal lets the requests already begun finish, loses nothing acknowledged and
// ends with exit code 0; /ready follows the database while /health follows only the process.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The service gives requests in progress 10 s; the service manager kills it at 15 s.
constexpr auto kStopLimit = 15s;

json order_body(const Venue& v, const std::string& table, int quantity = 1) {
  return {{"restaurantId", v.id},
          {"tableId", table},
          {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", quantity}, {"price", 100}}}}};
}

bool exited_cleanly(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// A loopback connection, or -1 when the port refuses it.
int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until `marker` has arrived, the peer closes, or 10 s pass.
std::string read_until(int fd, const std::string& marker) {
  std::string out;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (out.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(GracefulStop, AcknowledgedOrdersSurviveASigterm) {
  ServiceProcess first(ServiceProcess::Options{});
  auto super = sign_in(first.port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Sigterm Sweets");
  constexpr int kClients = 6;
  std::vector<std::string> tables;
  for (int i = 0; i < kClients; ++i)
    tables.push_back(v.admin.post("/tables", {{"number", "S" + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);

  std::mutex m;
  std::vector<std::string> acknowledged;
  std::atomic<int> placed{0};
  std::atomic<int> placing{kClients};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      // Each client places orders until the service stops taking connections (bounded in count).
      for (int n = 0; n < 2000; ++n) {
        auto r = v.staff.post("/orders", order_body(v, tables[static_cast<size_t>(c)], 1 + c));
        if (r.status < 200 || r.status > 299) break;
        std::lock_guard<std::mutex> g(m);
        acknowledged.push_back(r.body["id"]);
        ++placed;
      }
      --placing;
    });
  const auto burst_deadline = std::chrono::steady_clock::now() + 120s;
  while (placed < 60 && placing > 0 && std::chrono::steady_clock::now() < burst_deadline)
    std::this_thread::sleep_for(5ms);
  if (placed < 60) {
    const char* why_short = placing > 0 ? "120 s passed" : "every client met a refusal";
    first.crash();
    for (auto& t : clients) t.join();
    FAIL() << "the service took only " << placed << " orders before the stop (" << why_short << ")\n" << first.output();
  }
  const auto signalled = std::chrono::steady_clock::now();
  auto status = first.signal_and_wait(SIGTERM, kStopLimit);
  const auto took = std::chrono::steady_clock::now() - signalled;
  for (auto& t : clients) t.join();

  ASSERT_TRUE(status.has_value()) << "still running " << kStopLimit.count() << " s after SIGTERM";
  EXPECT_TRUE(exited_cleanly(status)) << "wait status " << *status << "\n" << first.output();
  EXPECT_LT(took, kStopLimit);
  EXPECT_NE(first.output().find("zaykora-cloud stopped"), std::string::npos) << first.output();
  if (!using_postgres()) {
    // The write-ahead log was folded into the database file at the stop.
    const fs::path file = first.db_url().substr(7);
    const fs::path wal = file.string() + "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    EXPECT_EQ(db::Database::open(first.db_url())->integrity_check(), "ok");
  }

  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  auto admin = sign_in(second.port(), v.admin_email, "owner-pass");
  ASSERT_GE(acknowledged.size(), 60u);
  for (const auto& id : acknowledged) EXPECT_EQ(admin.get("/orders/" + id).status, 200) << id;
}

TEST(GracefulStop, RequestInProgressIsAnsweredAfterSigint) {
  ServiceProcess first(ServiceProcess::Options{});
  auto super = sign_in(first.port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Sigint Snacks");

  // The head goes first and the service confirms it began the request (100 Continue); the body follows only
  // once the stop is under way.
  const std::string body = order_body(v, v.table_ids[0], 3).dump();
  int fd = connect_to(first.port());
  ASSERT_GE(fd, 0);
  const std::string head =
      "POST /api/orders HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + v.staff.token() +
      "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n";
  ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  ASSERT_NE(read_until(fd, "\r\n\r\n").find("100 Continue"), std::string::npos);

  ASSERT_EQ(kill(first.pid(), SIGINT), 0);
  // New connections are refused from now on.
  bool refused = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !refused && std::chrono::steady_clock::now() < deadline;) {
    int probe = connect_to(first.port());
    refused = probe < 0;
    if (!refused) {
      close(probe);
      std::this_thread::sleep_for(10ms);
    }
  }
  ASSERT_TRUE(refused) << "the service still takes connections after SIGINT";

  ASSERT_EQ(send(fd, body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
  const std::string answer = read_until(fd, "}");
  close(fd);
  ASSERT_EQ(answer.rfind("HTTP/1.1 201", 0), 0u) << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  const auto id = json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["id"].get<std::string>();

  auto status = first.signal_and_wait(SIGINT, kStopLimit);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(exited_cleanly(status)) << first.output();

  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  auto admin = sign_in(second.port(), v.admin_email, "owner-pass");
  auto order = admin.get("/orders/" + id);
  ASSERT_EQ(order.status, 200);
  EXPECT_EQ(order.body["items"][0]["quantity"], 3);
}

// Runs one statement on the test PostgreSQL's maintenance database.
void pg_admin(const std::string& sql) {
  PGconn* c = PQconnectdb(std::getenv("ZK_TEST_PG"));
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, sql.c_str());
  const auto st = PQresultStatus(r);
  EXPECT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

// Asks /ready until it answers `want` (a database coming back is noticed on the next request).
Reply ready_until(const Api& anon, int want) {
  Reply r;
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    r = anon.get("/ready");
    if (r.status == want) break;
    std::this_thread::sleep_for(20ms);
  }
  return r;
}

TEST(Readiness, FollowsTheDatabase) {
  ServiceProcess service(ServiceProcess::Options{});
  Api anon(service.port());
  auto ready = anon.get("/ready");
  ASSERT_EQ(ready.status, 200) << ready.raw;
  EXPECT_EQ(ready.body, json({{"status", "ready"}}));
  if (!using_postgres()) return;  // a SQLite file cannot be taken away from a running process

  // The service's database stops taking connections and its sessions are ended.
  const std::string url = service.db_url();
  const auto query = url.find('?');
  const auto slash = url.rfind('/', query);
  const std::string name = url.substr(slash + 1, query - slash - 1);
  pg_admin("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
  pg_admin("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '" + name + "'");
  auto down = anon.get("/ready");
  EXPECT_EQ(down.status, 503) << down.raw;
  EXPECT_EQ(down.body["message"], "The database is not answering");
  EXPECT_EQ(down.body["status"], "unavailable");
  EXPECT_EQ(down.raw.find(name), std::string::npos) << "the answer names the database: " << down.raw;
  EXPECT_EQ(anon.get("/health").status, 200);

  pg_admin("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
  auto back = ready_until(anon, 200);
  EXPECT_EQ(back.status, 200) << back.raw;
}

}  // namespace
}  // namespace zk::test

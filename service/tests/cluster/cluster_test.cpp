// Two service instances on one PostgreSQL behind HAProxy (round robin): every piece of shared state lives in the
// database, so the pair behaves as one service: one open order per table, gapless bill numbers, nothing
// acknowledged lost when an instance dies, one sign-in throttle.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "service/auth/sessions.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname then reads
// back. The socket is closed before the return so that the caller's own server can bind the
// number.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// HAProxy in the foreground with a generated configuration, in front of the given ports.
class Proxy {
 public:
  explicit Proxy(const std::vector<int>& backends) {
    // The process id keeps test processes running side by side out of each other's directory; a
    // leftover under the same id is removed first.
    dir_ = fs::temp_directory_path() / ("zk-cluster-proxy-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    port_ = free_port();
    std::ofstream cfg(dir_ / "haproxy.cfg");
    // With http-server-close the connection to an instance ends after each answer while the
    // client's may stay open, so requests sent over one client connection are still spread over
    // both instances.
    cfg << "global\n  maxconn 4096\n"
        << "defaults\n  mode http\n  timeout connect 2s\n  timeout client 60s\n  timeout server 60s\n"
        << "  option http-server-close\n"
        << "frontend api\n  bind 127.0.0.1:" << port_ << "\n  default_backend services\n"
        << "backend services\n  balance roundrobin\n  option httpchk GET /api/health\n";
    // A dead instance leaves the rotation after two failed checks 200 ms apart, and one passed
    // check brings it back. Until then some requests can still fail, which the failover test has
    // to tolerate.
    for (size_t i = 0; i < backends.size(); ++i)
      cfg << "  server s" << i << " 127.0.0.1:" << backends[i] << " check inter 200ms fall 2 rise 1\n";
    // Closed before the fork, so that the whole configuration is on disk when HAProxy reads it.
    cfg.close();
    pid_ = fork();
    if (pid_ == 0) {
      // The kernel kills HAProxy when the thread that forked it ends, so an aborted test run
      // leaves no proxy behind. The setting survives the exec.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      execlp("haproxy", "haproxy", "-db", "-f", (dir_ / "haproxy.cfg").c_str(), static_cast<char*>(nullptr));
      // Reached only when the exec fails. _exit skips the exit handlers and stream buffers
      // inherited from the test process, which a plain exit would run and flush a second time.
      _exit(127);
    }
    // Ready when it answers health through a backend.
    for (int i = 0; i < 500; ++i) {
      // 500 rounds with a 20 ms pause give HAProxy at least ten seconds to find a healthy
      // instance.
      if (Api(port_).get("/health").status == 200) return;
      int status;
      // The child has already ended, for example because haproxy is not installed, so further
      // waiting is pointless.
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("haproxy did not start");
  }
  ~Proxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting reaps the child and makes sure HAProxy is gone before its directory is removed.
      waitpid(pid_, nullptr, 0);
    }
    // The overload with an error code does not throw on a file system error, as suits a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int port() const { return port_; }

 private:
  fs::path dir_;
  int port_ = 0;
  int pid_ = -1;
};

// Members are destroyed in reverse order: the proxy stops first, then b, and a last, whose
// database and data directory b uses.
struct Cluster {
  ServiceProcess a, b;
  std::unique_ptr<Proxy> proxy;
  Cluster() {
    a.start(ServiceProcess::Options{});
    // a has to be started before this line, which takes its database URL and data directory for b.
    b.start(ServiceProcess::Options{{}, a.db_url(), a.data_dir()});
    // Comes last because the Proxy constructor throws unless a health request gets through to an
    // instance.
    proxy = std::make_unique<Proxy>(std::vector<int>{a.port(), b.port()});
  }
};

// A cart of one line: line("m", 3) gives [{"menuItemId": "m", "quantity": 3, "price": 100}].
json line(const std::string& item, int quantity) {
  return json::array({{{"menuItemId", item}, {"quantity", quantity}, {"price", 100}}});
}

class ClusterTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so no Cluster is started without PostgreSQL.
  void SetUp() override {
    if (!using_postgres()) GTEST_SKIP() << "two instances share a PostgreSQL database";
  }
};

// Instances started at once on one empty database migrate it one after the other: both come up on the same
// schema and serve as one.
TEST_F(ClusterTest, TwoInstancesMigratingOneEmptyDatabaseAtOnceBothStart) {
  // A clash between two migrations depends on timing, so it gets three chances, each with a new
  // database URL.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto scratch =
        fs::temp_directory_path() / ("zk-cluster-migrate-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const std::string url = fresh_database_url(scratch);
    ServiceProcess a, b;
    // Each is started on a thread of its own, at once; the threads live until the end (a service started by a
    // thread dies with that thread).
    std::promise<std::string> a_started, b_started;
    std::promise<void> finished;
    // Each thread holds a copy of the shared future, so a single set_value releases both.
    std::shared_future<void> done = finished.get_future().share();
    auto starter = [&url, &scratch, done](ServiceProcess& service, const char* name,
                                          std::promise<std::string>& started) {
      return std::thread([&url, &scratch, svc = &service, start = &started, name, done] {
        try {
          svc->start(ServiceProcess::Options{{}, url, scratch / name});
          // An empty string reports a successful start; a failed one reports the exception's text.
          start->set_value("");
        } catch (const std::exception& e) {
          start->set_value(e.what());
        }
        done.wait();
        svc->stop();
      });
    };
    std::thread start_a = starter(a, "a", a_started), start_b = starter(b, "b", b_started);
    // Both results are awaited before either is judged, so neither thread is still starting during
    // the checks below.
    const std::string a_failure = a_started.get_future().get(), b_failure = b_started.get_future().get();
    EXPECT_EQ(a_failure, "") << "attempt " << attempt;
    EXPECT_EQ(b_failure, "") << "attempt " << attempt;
    // The venue is created through a and read through b under its own admin's sign-in, which works
    // only if both use the same data.
    if (a_failure.empty() && b_failure.empty()) {
      auto v = make_venue(sign_in(a.port(), kSuperEmail, kSuperPassword), "Migrated " + std::to_string(attempt));
      EXPECT_EQ(sign_in(b.port(), v.admin_email, "owner-pass").get("/restaurants/" + v.id).status, 200);
    }
    // Has to be reached on failure too, or the joins would wait forever. The checks above are
    // therefore EXPECTs: an ASSERT would return early and destroy threads that are still joinable,
    // which ends the process.
    finished.set_value();
    start_a.join();
    start_b.join();
    fs::remove_all(scratch);
  }
}

TEST_F(ClusterTest, ConcurrentPlacementsKeepOneOpenOrderPerTableAndGaplessBills) {
  Cluster cluster;
  auto super = sign_in(cluster.proxy->port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Cluster Cafe");
  // Placement i goes to table i % 20, so each table receives ten placements, competing across 20
  // threads and both instances.
  constexpr int kTables = 20, kPlacements = 200, kThreads = 20;
  std::vector<std::string> tables;
  for (int i = 0; i < kTables; ++i)
    tables.push_back(v.admin.post("/tables", {{"number", "T" + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);
  std::atomic<int> next{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      // The atomic counter hands each number to exactly one thread; a thread stops at its first
      // number of 200 or more.
      for (int i = next++; i < kPlacements; i = next++) {
        auto r = v.staff.post("/orders", {{"restaurantId", v.id},
                                          {"tableId", tables[static_cast<size_t>(i % kTables)]},
                                          {"items", line(v.item_ids[0], 1)}});
        if (r.status != 200 && r.status != 201) ++refused;
      }
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(refused, 0);
  auto all = v.admin.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(all.status, 200);
  std::set<std::string> tables_with_orders;
  std::set<long> bills;
  for (const auto& o : all.body) {
    EXPECT_EQ(o["status"], "PENDING");
    tables_with_orders.insert(o["tableId"].get<std::string>());
    bills.insert(o["billNumber"].get<long>());
    // Each placement sends the whole cart: the open order holds the last one.
    ASSERT_EQ(o["items"].size(), 1u);
    EXPECT_EQ(o["items"][0]["quantity"], 1);
  }
  EXPECT_EQ(all.body.size(), static_cast<size_t>(kTables)) << "exactly one open order per table";
  EXPECT_EQ(tables_with_orders.size(), static_cast<size_t>(kTables));
  ASSERT_EQ(bills.size(), static_cast<size_t>(kTables)) << "no duplicate bill number";
  // Twenty different whole numbers with lowest 1 and highest 20 must be 1 to 20 without a gap. The
  // nine repeat placements on each table therefore used up no number.
  EXPECT_EQ(*bills.begin(), 1);
  EXPECT_EQ(*bills.rbegin(), kTables) << "no gap";
}

TEST_F(ClusterTest, KillingOneInstanceMidBurstLosesNothingAcknowledged) {
  Cluster cluster;
  auto super = sign_in(cluster.proxy->port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Failover Dhaba");
  constexpr int kWorkers = 6;
  std::vector<std::string> tables;
  for (int i = 0; i < kWorkers; ++i)
    tables.push_back(v.admin.post("/tables", {{"number", "F" + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);
  // Guards the map while the workers run. An id enters it only after the service has confirmed the
  // order.
  std::mutex m;
  std::map<std::string, std::string> acknowledged;  // id -> status confirmed
  std::atomic<int> placed{0}, after_kill{0};
  std::atomic<bool> killed{false}, stop{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // Each worker has a table of its own and repeats place, then pay. The cap of 3000 rounds
      // ends it even if stop is never set.
      for (int round = 0; round < 3000 && !stop; ++round) {
        auto r = v.staff.post("/orders", {{"restaurantId", v.id},
                                          {"tableId", tables[static_cast<size_t>(w)]},
                                          {"items", line(v.item_ids[0], 1 + w)}});
        if (r.status != 201 && r.status != 200) continue;  // cut off with the instance: not acknowledged
        const std::string id = r.body["id"];
        {
          std::lock_guard<std::mutex> g(m);
          // The same id can come back when its payment was never confirmed and the order is still
          // open; the existing entry is then kept.
          if (!acknowledged.count(id)) acknowledged[id] = "PENDING";
        }
        ++placed;
        if (killed) ++after_kill;
        // The instance may die under the payment request, so it is repeated. If no try is
        // confirmed, the entry stays PENDING.
        for (int attempt = 0; attempt < 20; ++attempt) {
          auto paid = v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CARD"}});
          if (paid.status == 200) {
            std::lock_guard<std::mutex> g(m);
            acknowledged[id] = "COMPLETED";
            break;
          }
        }
      }
    });
  // One deadline covers both waits, so a stalled service fails the test after about two minutes
  // instead of hanging it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // At least 60 confirmed placements come first, so that the crash hits running traffic.
  while (placed < 60 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  cluster.a.crash();
  killed = true;
  while (after_kill < 40 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  // Joined before the ASSERT, which may return early, and before the map is read without its
  // mutex.
  for (auto& t : workers) t.join();
  ASSERT_GE(after_kill, 40) << "the survivor carries on behind the proxy";

  // Goes straight to b, so the answers come from the survivor.
  auto admin = sign_in(cluster.b.port(), v.admin_email, "owner-pass");
  std::set<long> bills;
  for (const auto& [id, status] : acknowledged) {
    auto r = admin.get("/orders/" + id);
    ASSERT_EQ(r.status, 200) << id;
    // Only confirmed payments are compared: an order noted as PENDING may have been paid by a
    // request whose answer was lost.
    if (status == "COMPLETED") EXPECT_EQ(r.body["status"], "COMPLETED") << id;
    bills.insert(r.body["billNumber"].get<long>());
  }
  // Checks that numbers are unique, not gapless: a cut-off placement may have taken a number
  // although its id never reached a worker.
  EXPECT_EQ(bills.size(), acknowledged.size());
}

TEST_F(ClusterTest, WrongPasswordsOverBothInstancesLockTheAccountAsOne) {
  Cluster cluster;
  auto super = sign_in(cluster.proxy->port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Throttle Thali");
  // Failures alternate between the instances; a per-instance count would allow twice as many.
  int refused_at = 0;
  // Odd attempts go to a and even ones to b. With a limit of 10, say, a shared count first refuses
  // attempt 11, while separate counts would not refuse before attempt 21.
  for (int attempt = 1; attempt <= 40 && refused_at == 0; ++attempt) {
    int port = attempt % 2 ? cluster.a.port() : cluster.b.port();
    auto r = Api(port).post("/auth/login", {{"email", v.admin_email}, {"password", "wrong-pass"}});
    if (r.status == 429)
      refused_at = attempt;
    else
      ASSERT_EQ(r.status, 401) << r.raw;
  }
  // Zero means that no attempt was refused, and 1 would mean a refusal before any wrong password
  // was counted.
  ASSERT_GT(refused_at, 1) << "no throttle within 40 attempts";
  // Both instances now refuse the right password too: the count is one.
  for (int port : {cluster.a.port(), cluster.b.port(), cluster.proxy->port()}) {
    auto r = Api(port).post("/auth/login", {{"email", v.admin_email}, {"password", "owner-pass"}});
    EXPECT_EQ(r.status, 429) << port;
  }
  // The count is per account: another account signs in through either instance.
  EXPECT_EQ(Api(cluster.b.port()).post("/auth/login", {{"email", kSuperEmail}, {"password", kSuperPassword}}).status,
            200);
  // The first refusal came right after the account's limit, counted over both instances.
  EXPECT_EQ(refused_at, service::sessions::kMaxFailuresPerAccount + 1);
}

}  // namespace
}  // namespace zk::test

// The service rides through its database going away: PostgreSQL restarted under load or frozen, SQLite on a
// disk that fills up. Every instance answers again by itself, a failure is a 503 or 507 the caller may retry
// (never a 500), and no acknowledged order is lost.
#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kNotAnswering = "The database is not answering; please retry";
constexpr const char* kStorageFull = "The service's storage is full";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The private cluster the suite runs against (see with_private_postgres.sh).
struct PrivateCluster {
  std::string data = env("ZK_TEST_PG_DATA"), log = env("ZK_TEST_PG_LOG"), pg_ctl = env("ZK_TEST_PG_CTL");
  std::string owner = env("ZK_TEST_PG_OWNER");

  bool available() const { return using_postgres() && !data.empty() && !pg_ctl.empty(); }

  // Stops the server (ending every connection) and starts it again; answers once it accepts connections.
  bool restart() const {
    std::string cmd = (owner.empty() ? "" : "runuser -u " + owner + " -- ") + "'" + pg_ctl + "' -D '" + data +
                      "' -l '" + log + "' -m fast -w -t 60 restart >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  // The postmaster and its children (the backends and the server's own workers).
  std::vector<pid_t> processes() const {
    std::ifstream pidfile(data + "/postmaster.pid");
    pid_t postmaster = 0;
    pidfile >> postmaster;
    std::vector<pid_t> out;
    if (postmaster <= 0) return out;
    out.push_back(postmaster);
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
      pid_t pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      pid_t parent = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
        out.push_back(pid);
    }
    if (proc) ::closedir(proc);
    return out;
  }
};

// Holds the cluster's processes stopped (SIGSTOP) until it is released or goes out of scope.
class Freeze {
 public:
  explicit Freeze(const PrivateCluster& cluster) : pids_(cluster.processes()) {
    for (pid_t pid : pids_) ::kill(pid, SIGSTOP);
  }
  ~Freeze() { release(); }
  void release() {
    for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) ::kill(*it, SIGCONT);
    pids_.clear();
  }
  size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// One GET with its own read limit, for answers that must come quickly: -1 when none came in time.
Reply get_within(int port, const std::string& path, const std::string& token, std::chrono::seconds limit) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(2, 0);
  c.set_read_timeout(static_cast<time_t>(limit.count()), 0);
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  Reply out;
  auto r = c.Get(path, h);
  if (!r) {
    out.status = -1;
    return out;
  }
  out.status = r->status;
  out.raw = r->body;
  out.body = json::parse(r->body, nullptr, false);
  return out;
}

// Waits until `ok` holds, checking every 50 ms, up to the deadline.
template <class Check>
bool eventually(Check ok, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ok()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ok();
}

// Steady order traffic on one table per worker: place, then take payment, retrying what the service asked to
// retry. Remembers every order the service acknowledged and every status it answered.
class OrderLoad {
 public:
  OrderLoad(const Venue& v, std::vector<Api> staff_per_worker, std::vector<std::string> tables)
      : venue_(v), staff_(std::move(staff_per_worker)), tables_(std::move(tables)) {}
  ~OrderLoad() { stop(); }

  void start() {
    for (size_t w = 0; w < tables_.size(); ++w) workers_.emplace_back([this, w] { run(w); });
  }
  void stop() {
    stopping_ = true;
    for (auto& t : workers_) t.join();
    workers_.clear();
  }
  size_t acknowledged_count() {
    std::lock_guard g(m_);
    return acknowledged_.size();
  }
  std::vector<std::string> acknowledged() {
    std::lock_guard g(m_);
    return acknowledged_;
  }
  std::map<int, int> statuses() {
    std::lock_guard g(m_);
    return statuses_;
  }
  std::vector<std::string> unexpected() {
    std::lock_guard g(m_);
    return unexpected_;
  }

 private:
  void note(const Reply& r) {
    std::lock_guard g(m_);
    ++statuses_[r.status];
    bool retry = r.status == 503 && r.body.is_object() && r.body.value("message", "") != "";
    if (r.status >= 400 && !retry) unexpected_.push_back(std::to_string(r.status) + " " + r.raw.substr(0, 200));
  }

  void run(size_t w) {
    const Api& api = staff_[w];
    for (int round = 0; round < 100000 && !stopping_; ++round) {
      json body{{"restaurantId", venue_.id},
                {"tableId", tables_[w]},
                {"items", {{{"menuItemId", venue_.item_ids[0]}, {"quantity", 1 + round % 3}, {"price", 100}}}}};
      auto placed = api.post("/orders", body);
      note(placed);
      if (placed.status != 201) {
        std::this_thread::sleep_for(20ms);
        continue;
      }
      std::string id = placed.body["id"];
      {
        std::lock_guard g(m_);
        acknowledged_.push_back(id);
      }
      // A payment the service could not take is taken again, as the cashier would.
      for (int attempt = 0; attempt < 2000; ++attempt) {
        auto paid = api.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CASH"}});
        note(paid);
        if (paid.status == 200 || (paid.status != 503 && paid.status != -1)) break;
        std::this_thread::sleep_for(20ms);
      }
    }
  }

  const Venue& venue_;
  std::vector<Api> staff_;
  std::vector<std::string> tables_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
  std::mutex m_;
  std::vector<std::string> acknowledged_;
  std::map<int, int> statuses_;
  std::vector<std::string> unexpected_;
};

std::vector<std::string> make_tables(const Venue& v, int count, const std::string& prefix) {
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i)
    ids.push_back(v.admin.post("/tables", {{"number", prefix + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);
  return ids;
}

TEST(DatabaseOutage, EveryInstanceAnswersAgainAfterPostgresRestartsUnderLoadAndNoAcknowledgedOrderIsLost) {
  PrivateCluster cluster;
  if (!cluster.available()) GTEST_SKIP() << "needs the private PostgreSQL cluster";
  ServiceProcess first;
  first.start({});
  ServiceProcess second({{}, first.db_url(), ""});
  auto super = sign_in(first.port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Restart Rasoi");
  auto tables = make_tables(v, 4, "R");
  // Half the waiters reach each instance, as behind a load balancer.
  std::vector<Api> staff;
  for (int w = 0; w < 4; ++w) staff.push_back(Api(w % 2 ? second.port() : first.port(), v.staff.token()));

  OrderLoad load(v, staff, tables);
  load.start();
  ASSERT_TRUE(eventually([&] { return load.acknowledged_count() >= 20; }, 60s));
  ASSERT_TRUE(cluster.restart()) << "pg_ctl restart failed";
  const size_t at_restart = load.acknowledged_count();

  // Once the database accepts connections again, both instances answer by themselves.
  for (ServiceProcess* instance : {&first, &second}) {
    EXPECT_TRUE(eventually(
        [&] {
          return get_within(instance->port(), "/api/ready", "", 2s).status == 200 &&
                 get_within(instance->port(), "/api/orders?restaurantId=" + v.id, v.staff.token(), 10s).status == 200;
        },
        10s))
        << "instance on port " << instance->port() << " did not recover:\n"
        << instance->output();
  }
  EXPECT_TRUE(eventually([&] { return load.acknowledged_count() >= at_restart + 20; }, 30s))
      << "orders are not acknowledged again after the restart";
  load.stop();

  for (const auto& [status, count] : load.statuses()) {
    EXPECT_TRUE(status == 200 || status == 201 || status == 503) << count << " answers " << status;
  }
  EXPECT_TRUE(load.unexpected().empty()) << load.unexpected().front();
  // Every order the service acknowledged is there, paid or pending, on either instance.
  for (const auto& id : load.acknowledged()) {
    auto r = v.staff.get("/orders/" + id);
    EXPECT_EQ(r.status, 200) << "acknowledged order " << id << " was lost";
  }
}

TEST(DatabaseOutage, AFrozenPostgresCostsARequestAFewSecondsAnd503AndReadinessAnswersAtOnce) {
  PrivateCluster cluster;
  if (!cluster.available()) GTEST_SKIP() << "needs the private PostgreSQL cluster";
  ServiceProcess service;
  service.start({});
  auto super = sign_in(service.port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Frozen Dhaba");
  const std::string orders = "/api/orders?restaurantId=" + v.id;
  ASSERT_EQ(get_within(service.port(), orders, v.staff.token(), 10s).status, 200);
  {
    Freeze freeze(cluster);
    ASSERT_GT(freeze.size(), 1u);
    // The probe gives up on the database well inside its caller's one-second patience (the two-second read
    // limit is the test's margin), and again on a second probe.
    for (int probe = 0; probe < 2; ++probe) {
      auto ready = get_within(service.port(), "/api/ready", "", 2s);
      EXPECT_EQ(ready.status, 503) << "probe " << probe << ": " << ready.raw;
    }
    // A signed-in request, on a connection that was open before the freeze, fails in bounded time.
    auto r = get_within(service.port(), orders, v.staff.token(), 20s);
    EXPECT_EQ(r.status, 503) << r.raw;
    EXPECT_EQ(r.body.is_object() ? r.body.value("message", "") : "", kNotAnswering);
    // A write too; nothing of it is kept, so the order is placed once the database is back.
    auto w = v.staff.post("/orders", {{"restaurantId", v.id},
                                      {"tableId", v.table_ids[0]},
                                      {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
    EXPECT_EQ(w.status, 503) << w.raw;
  }
  EXPECT_TRUE(eventually(
      [&] {
        return get_within(service.port(), "/api/ready", "", 2s).status == 200 &&
               get_within(service.port(), orders, v.staff.token(), 10s).status == 200;
      },
      15s))
      << service.output();
}

// A small filesystem of its own for the database: a tmpfs mount, which needs root.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : path_(at) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=6m,mode=0700") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return path_; }
  // Writes a filler file until the disk is full.
  void fill() {
    std::ofstream out(path_ / "filler", std::ios::binary);
    std::string block(64 * 1024, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }
  void make_room() { fs::remove(path_ / "filler"); }

 private:
  fs::path path_;
  bool mounted_ = false;
};

TEST(StorageFull, AWriteThatFindsNoRoomIs507AndTheServiceIsNotReadyUntilThereIsRoomAgain) {
  if (using_postgres()) GTEST_SKIP() << "SQLite's file on a small disk";
  struct Scratch {
    fs::path path = fs::temp_directory_path() / ("zk-full-disk-" + std::to_string(::getpid()));
    ~Scratch() { fs::remove_all(path); }
  } scratch;
  SmallDisk disk(scratch.path / "disk");  // unmounted before the scratch folder goes
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  {
    ServiceProcess service({{}, "sqlite:" + (disk.path() / "zaykora.db").string(), scratch.path / "data"});
    auto super = sign_in(service.port(), kSuperEmail, kSuperPassword);
    auto v = make_venue(super, "Full Thali");
    auto tables = make_tables(v, 40, "F");
    ASSERT_EQ(get_within(service.port(), "/api/ready", "", 5s).status, 200);

    disk.fill();
    // The write-ahead log may still have room for a few writes; keep placing orders until one finds none.
    Reply refused;
    std::map<int, int> statuses;
    for (int i = 0; i < 2000 && refused.status == 0; ++i) {
      auto r =
          v.staff.post("/orders", {{"restaurantId", v.id},
                                   {"tableId", tables[static_cast<size_t>(i) % tables.size()]},
                                   {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1 + i}, {"price", 100}}}}});
      ++statuses[r.status];
      if (r.status != 201) refused = r;
    }
    ASSERT_EQ(refused.status, 507) << refused.raw << "\n" << service.output();
    EXPECT_EQ(refused.body.value("message", ""), kStorageFull);
    EXPECT_EQ(statuses.count(500), 0u);
    // A load balancer stops sending traffic, and keeps asking.
    EXPECT_EQ(get_within(service.port(), "/api/ready", "", 5s).status, 503);
    EXPECT_EQ(get_within(service.port(), "/api/ready", "", 5s).status, 503);
    // Reads go on.
    EXPECT_EQ(v.staff.get("/tables?restaurantId=" + v.id).status, 200);

    disk.make_room();
    EXPECT_TRUE(eventually([&] { return get_within(service.port(), "/api/ready", "", 5s).status == 200; }, 10s));
    auto placed =
        v.staff.post("/orders", {{"restaurantId", v.id},
                                 {"tableId", tables[0]},
                                 {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
    EXPECT_EQ(placed.status, 201) << placed.raw;
  }
}

}  // namespace
}  // namespace zk::test

// A service killed with SIGKILL in the middle of a burst of orders loses nothing it acknowledged, and its
// SQLite file stays sound.
#include <atomic>
#include <set>
#include <thread>

#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

TEST(CrashSafety, AcknowledgedOrdersSurviveAKill) {
  ServiceProcess first(ServiceProcess::Options{});
  auto super = sign_in(first.port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Crash Cafe");
  constexpr int kWorkers = 4;
  std::vector<std::string> tables;
  // One table per worker: a POST to a table with an open order updates it and answers 200, which a
  // worker would take for a refusal.
  for (int i = 0; i < kWorkers; ++i)
    tables.push_back(v.admin.post("/tables", {{"number", "C" + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);

  // Guards only the map. Requests are sent outside it, so the workers' orders really overlap.
  std::mutex m;
  std::map<std::string, std::string> acknowledged;  // order id -> status the service confirmed
  std::atomic<bool> stop{false};
  std::atomic<int> placed{0};
  std::atomic<int> working{kWorkers};  // a worker stops at its first refused request
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      while (!stop) {
        json body{{"restaurantId", v.id},
                  {"tableId", tables[static_cast<size_t>(w)]},
                  {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1 + w}, {"price", 100}}}}};
        auto r = v.staff.post("/orders", body);
        if (r.status != 201) break;
        const std::string id = r.body["id"];
        {
          // Recorded before payment starts, so an order whose payment the kill interrupts is still
          // checked afterwards.
          std::lock_guard<std::mutex> g(m);
          acknowledged[id] = "PENDING";
        }
        ++placed;
        auto paid = v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CASH"}});
        if (paid.status != 200) break;
        std::lock_guard<std::mutex> g(m);
        acknowledged[id] = "COMPLETED";
      }
      --working;
    });
  // The wait ends at 60 orders, when no worker is left, or at the deadline, so a failing service
  // cannot hang the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (placed < 60 && working > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Worked out before the kill, which makes every worker stop and would always point to refusals.
  const char* why_short = working > 0 ? "120 s passed" : "every worker met a refusal";
  // Killed before the workers are told to stop, so that requests are still in flight.
  first.crash();
  stop = true;
  // After the joins the map can be read without the lock.
  for (auto& t : workers) t.join();
  ASSERT_GE(placed, 60) << "the service took only " << placed << " orders before the kill (" << why_short << ")\n"
                        << first.output();

  // Done before the second service starts, so it examines what the kill left. The foreign key
  // check returns one row per violation.
  if (!using_postgres()) {
    auto db = db::Database::open(first.db_url());
    EXPECT_EQ(db->integrity_check(), "ok");
    EXPECT_TRUE(db->conn().query("PRAGMA foreign_key_check").empty());
  }
  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  auto admin = sign_in(second.port(), v.admin_email, "owner-pass");
  ASSERT_GE(acknowledged.size(), 60u);
  // Duplicates collapse in the set, so equal sizes below mean that no two orders share a bill
  // number.
  std::set<long> bills;
  for (const auto& [id, status] : acknowledged) {
    auto r = admin.get("/orders/" + id);
    ASSERT_EQ(r.status, 200) << id;
    // A payment may have landed without its answer reaching us; it never goes backwards.
    if (status == "COMPLETED") EXPECT_EQ(r.body["status"], "COMPLETED") << id;
    EXPECT_EQ(r.body["items"].size(), 1u) << id;
    bills.insert(r.body["billNumber"].get<long>());
  }
  EXPECT_EQ(bills.size(), acknowledged.size());
  // The service carries on: new bills continue after the last one.
  auto all = admin.get("/orders?restaurantId=" + v.id);
  // Taken from the full list, since an order may have been stored without its answer arriving.
  long highest = 0;
  for (auto& o : all.body) highest = std::max(highest, o["billNumber"].get<long>());
  // Uses a table no worker touched, so this is a new order and not an update.
  auto fresh = admin.post("/orders", {{"restaurantId", v.id},
                                      {"tableId", v.table_ids[0]},
                                      {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
  ASSERT_EQ(fresh.status, 201) << fresh.raw;
  EXPECT_EQ(fresh.body["billNumber"], highest + 1);
  if (!using_postgres()) {
    second.stop();
    EXPECT_EQ(db::Database::open(first.db_url())->integrity_check(), "ok");
  }
}

}  // namespace
}  // namespace zk::test

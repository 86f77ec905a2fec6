// Hostile sign-in traffic: parallel guesses against one account, a flood of wrong sign-ins while staff work,
// and password changes refused before any hashing work is spent.
#include <atomic>
#include <thread>

#include "service/tests/hostile/raw_client.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

struct SignInTag {
  static std::vector<std::string> args() { return {}; }
};
using SignIn = SharedServiceTest<SignInTag>;

std::string credentials(const std::string& email, const std::string& password) {
  return json{{"email", email}, {"password", password}}.dump();
}

// Runs fn(i) for i in [0, n) on n threads at once; answers the statuses by count.
template <class Fn>
std::map<int, int> in_parallel(int n, Fn fn) {
  std::vector<int> statuses(static_cast<size_t>(n));
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) threads.emplace_back([&, i] { statuses[static_cast<size_t>(i)] = fn(i); });
  for (auto& t : threads) t.join();
  std::map<int, int> out;
  for (int s : statuses) ++out[s];
  return out;
}

TEST_F(SignIn, ParallelGuessesAgainstOneAccountStopAtTheLimitAndOtherAddressesStillSignIn) {
  auto v = make_venue(super(), "Guess House");
  const int port = service().port();
  auto by_status = in_parallel(30, [&](int i) {
    return status_of(exchange(port, "127.0.6.1", "POST", "/api/auth/login",
                              credentials(v.admin_email, "guess-" + std::to_string(i))));
  });
  EXPECT_LE(by_status[401], 10);
  EXPECT_EQ(by_status[401] + by_status[429], 30);
  // The right password from the guessing address waits out the window; from anywhere else it works.
  EXPECT_EQ(status_of(exchange(port, "127.0.6.1", "POST", "/api/auth/login", credentials(v.admin_email, "owner-pass"))),
            429);
  EXPECT_EQ(status_of(exchange(port, "127.0.6.2", "POST", "/api/auth/login", credentials(v.admin_email, "owner-pass"))),
            200);
}

TEST_F(SignIn, OneAddressGuessingManyAccountsIsStoppedToo) {
  const int port = service().port();
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    int s = status_of(exchange(port, "127.0.6.3", "POST", "/api/auth/login",
                               credentials("user" + std::to_string(i) + "@nowhere.test", "guess")));
    EXPECT_TRUE(s == 401 || s == 429) << s;
    refused += s == 429;
  }
  EXPECT_EQ(refused, 10);  // 30 guesses per address and window
}

TEST_F(SignIn, AFloodOfWrongSignInsLeavesSignedInStaffWorking) {
  // Orders are placed once the flood has filled the hashing queue, and each must be answered, within a generous
  // deadline: an order waiting for the flood's hashing would wait for minutes. How fast orders go during a flood
  // is the service benchmark's figure (order placement while zk_bench_crowd signs in).
  auto v = make_venue(super(), "Flood Cafe");
  const int port = service().port();
  constexpr int kOrders = 10;
  std::atomic<int> outstanding{100};
  std::atomic<bool> orders_done{false};
  std::mutex m;
  std::map<int, int> flood;
  auto refused_busy = [&] {
    std::lock_guard<std::mutex> g(m);
    return flood[429] > 0;
  };
  std::vector<std::thread> attackers;
  for (int a = 0; a < 100; ++a)
    attackers.emplace_back([&, a] {
      const std::string from = "127.0.7." + std::to_string(a + 1);
      for (int round = 0; round < 3 && !orders_done; ++round) {
        int s = status_of(exchange(port, from, "POST", "/api/auth/login",
                                   credentials("victim" + std::to_string(round) + "@flood.test", "wrong")));
        std::lock_guard<std::mutex> g(m);
        ++flood[s];
      }
      --outstanding;
    });
  const auto full_by = std::chrono::steady_clock::now() + 60s;
  while (!refused_busy() && outstanding > 0 && std::chrono::steady_clock::now() < full_by)
    std::this_thread::sleep_for(5ms);
  const bool queue_was_full = refused_busy();
  for (int i = 0; i < kOrders; ++i) {
    json order{{"restaurantId", v.id},
               {"tableId", v.table_ids[static_cast<size_t>(i % 2)]},
               {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1 + i % 3}, {"price", 100}}}}};
    const auto sent = std::chrono::steady_clock::now();
    int s = status_of(exchange(port, "127.0.8.1", "POST", "/api/orders", order.dump(), v.staff.token()));
    EXPECT_TRUE(s == 200 || s == 201) << "order " << i << ": " << s;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 30s) << "order " << i << " waited behind the sign-ins";
  }
  orders_done = true;
  for (auto& t : attackers) t.join();
  EXPECT_TRUE(queue_was_full) << "the flood never filled the hashing queue, so it bounded nothing";
  for (const auto& [status, count] : flood) EXPECT_TRUE(status == 401 || status == 429) << status << " x" << count;
}

TEST_F(SignIn, PasswordChangesAreRefusedBeforeAnyHashing) {
  auto v = make_venue(super(), "Hash Guard");
  const std::string admin_id = v.admin.get("/auth/me").body["id"];
  const int port = service().port();
  // Were the new password hashed before the permission check, the bounded hashing queue would overflow (429).
  auto by_status = in_parallel(40, [&](int i) {
    return status_of(exchange(port, "127.0.9." + std::to_string(i + 1), "PATCH", "/api/users/" + admin_id + "/password",
                              json{{"password", "taken-over-" + std::to_string(i)}}.dump(), v.staff.token()));
  });
  EXPECT_EQ(by_status[403], 40);
}

}  // namespace
}  // namespace zk::test

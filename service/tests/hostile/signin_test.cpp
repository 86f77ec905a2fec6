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

// A terminal opening several windows at once signs in several times in parallel with the right password:
// none of that is a failure, so it neither answers 429 nor uses up the address's allowance for other accounts.
// Each account keeps its newest sessions only.
TEST_F(SignIn, ParallelCorrectSignInsAllSucceedAndNeverCountAgainstTheAddress) {
  auto v = make_venue(super(), "Many Windows");
  const int port = service().port();
  std::vector<std::string> tokens(32);
  for (int burst = 0; burst < 2; ++burst) {
    auto by_status = in_parallel(16, [&](int i) {
      auto raw = exchange(port, "127.0.10.1", "POST", "/api/auth/login", credentials(v.admin_email, "owner-pass"));
      auto body = json::parse(body_of(raw), nullptr, false);
      if (body.is_object() && body.contains("access_token"))
        tokens[static_cast<size_t>(burst * 16 + i)] = body["access_token"].get<std::string>();
      return status_of(raw);
    });
    EXPECT_EQ(by_status[200], 16) << "burst " << burst << ": " << by_status[429] << " x 429";
  }
  EXPECT_EQ(
      status_of(exchange(port, "127.0.10.1", "POST", "/api/auth/login", credentials(v.staff_email, "staff-pass"))),
      200);
  // 32 sign-ins, 20 sessions kept: the 16 of the second burst and the 4 newest before them.
  int working = 0, second_burst = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    bool ok = !tokens[i].empty() && Api(port, tokens[i]).get("/auth/me").status == 200;
    working += ok;
    second_burst += ok && i >= 16;
  }
  EXPECT_EQ(working, 20);
  EXPECT_EQ(second_burst, 16);
}

struct ProxiedTag {
  static std::vector<std::string> args() { return {"--trusted-proxies", "127.0.0.1"}; }
};
using ProxiedSignIn = SharedServiceTest<ProxiedTag>;

// An attempt from the client `address`, as the trusted proxy in front reports it.
std::string sign_in_from(int port, const std::string& address, const std::string& email, const std::string& password) {
  return exchange_with(port, "127.0.0.1", "POST", "/api/auth/login", credentials(email, password),
                       "X-Forwarded-For: " + address + "\r\n");
}

// One IPv6 subscriber holds a whole /64: its addresses count as one client.
TEST_F(ProxiedSignIn, GuessesFromAllOfOneSlash64CountAsOneClient) {
  auto v = make_venue(super(), "Prefix Place");
  const int port = service().port();
  std::map<int, int> by_status;
  for (int i = 0; i < 14; ++i)
    ++by_status[status_of(sign_in_from(port, "2001:db8:1:2::" + std::to_string(i + 1), v.admin_email, "guess"))];
  EXPECT_EQ(by_status[401], 10);
  EXPECT_EQ(by_status[429], 4);
  EXPECT_EQ(status_of(sign_in_from(port, "2001:db8:1:2:ffff:1:2:3", v.admin_email, "owner-pass")), 429);
  EXPECT_EQ(status_of(sign_in_from(port, "2001:db8:1:3::1", v.admin_email, "owner-pass")), 200);
  // An IPv4 client written as an IPv4-mapped address is that IPv4 client, not a /64.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(status_of(sign_in_from(port, "::ffff:198.51.100.7", v.staff_email, "guess")), 401);
  EXPECT_EQ(status_of(sign_in_from(port, "198.51.100.7", v.staff_email, "staff-pass")), 429);
  EXPECT_EQ(status_of(sign_in_from(port, "198.51.100.8", v.staff_email, "staff-pass")), 200);
}

// A flood from rotating addresses of one /64 fills the hashing queue; a sign-in from elsewhere still gets its
// turn instead of 429.
TEST_F(ProxiedSignIn, AFloodFromOnePrefixCannotStarveAnotherPrefixsSignIn) {
  auto v = make_venue(super(), "Fair Queue");
  const int port = service().port();
  std::atomic<int> flood_refused{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> flood;
  for (int t = 0; t < 28; ++t)
    flood.emplace_back([&, t] {
      for (int round = 0; round < 3 && !stop; ++round) {
        auto from = "2001:db8:bad:1:" + std::to_string(t + 1) + "::" + std::to_string(round + 1);
        int s = status_of(
            sign_in_from(port, from, "nobody" + std::to_string(t) + "-" + std::to_string(round) + "@x.test", "guess"));
        flood_refused += s == 429;
      }
    });
  // Once the flood is being refused, the queue is full of its hashes.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (flood_refused == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  ASSERT_GT(flood_refused.load(), 0) << "the flood never filled the queue";
  auto owner = status_of(sign_in_from(port, "2001:db8:600d::1", v.admin_email, "owner-pass"));
  stop = true;
  for (auto& t : flood) t.join();
  EXPECT_EQ(owner, 200);
}

}  // namespace
}  // namespace zk::test

// The in-process ceiling of order placement: the placement transaction driven straight against the storage
// layer, with no HTTP in between, by 16 threads each owning its share of the tables (as place_orders.lua does).
// Usage: zk_bench_place_direct DB_URL SECONDS   with RESTAURANT, TABLES, ITEMS, PRICES in the environment (as
// printed by zk_bench_seed). Prints "placements/s p50 p99" (latencies in ms).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "service/resources/orders.h"
#include "service/storage/schema.h"

using namespace zk::service;
using Clock = std::chrono::steady_clock;

static std::vector<std::string> split(const char* text) {
  std::vector<std::string> out;
  std::stringstream in(text ? text : "");
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) out.push_back(part);
  return out;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zk_bench_place_direct DB_URL SECONDS\n";
    return 2;
  }
  const int seconds = std::atoi(argv[2]);
  const auto tables = split(std::getenv("TABLES")), items = split(std::getenv("ITEMS")),
             prices = split(std::getenv("PRICES"));
  const char* restaurant = std::getenv("RESTAURANT");
  if (!restaurant || tables.empty() || items.empty() || prices.size() != items.size()) {
    std::cerr << "set RESTAURANT, TABLES, ITEMS and PRICES\n";
    return 2;
  }
  auto db = zk::db::Database::open(argv[1]);
  zk::db::migrate(*db);
  AppContext app{Settings{}, *db};
  constexpr int kThreads = 16;
  const size_t share = tables.size() / kThreads;
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (long counter = 1; !stop; ++counter) {
        orders::PlaceInput in;
        in.restaurant_id = restaurant;
        in.table_id = tables[static_cast<size_t>(t) * share + static_cast<size_t>(counter) % share];
        const size_t a = static_cast<size_t>(counter) % items.size(),
                     b = static_cast<size_t>(counter * 7) % items.size();
        in.items.push_back({items[a], 1 + counter % 3, std::stod(prices[a])});
        if (a != b) in.items.push_back({items[b], 1, std::stod(prices[b])});
        auto start = Clock::now();
        orders::place(app, in);
        latencies[static_cast<size_t>(t)].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& th : threads) th.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto at = [&](double q) {
    return all.empty() ? 0.0 : all[static_cast<size_t>(q * static_cast<double>(all.size() - 1))];
  };
  std::printf("%.2f %.2fms %.2fms 0\n", static_cast<double>(all.size()) / seconds, at(0.5), at(0.99));
  return 0;
}

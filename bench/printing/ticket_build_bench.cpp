// In-process cost of turning an order's JSON into ticket bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "host/printing/customer_bill.h"
#include "host/printing/kitchen_ticket.h"

namespace {

std::string order_with(int items) {
  std::string json = R"({"id":"5f2c1e0a-9d1b-4c7e-8a55-0b7f3f1d2e11","billNumber":1024,"tableName":"T4","items":[)";
  for (int i = 0; i < items; ++i) {
    if (i) json += ",";
    json += R"({"menuItem":{"name":"Paneer Tikka Masala )" + std::to_string(i) +
            R"(","price":245.5},"quantity":2,"kotPrintedQuantity":1,"price":245.5})";
  }
  return json + R"(],"discountAmount":20})";
}

const zk::LocalDateTime kNow{2025, 3, 7, 21, 45, 9};

void BM_KotFromJson(benchmark::State& state) {
  const std::string json = order_with(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto order = zk::parse_order_json(json);
    benchmark::DoNotOptimize(zk::build_kot(*order, std::string("Asha"), kNow));
  }
}
BENCHMARK(BM_KotFromJson)->Arg(8)->Arg(100);

void BM_BillFromJson(benchmark::State& state) {
  const std::string json = order_with(static_cast<int>(state.range(0)));
  zk::PrintJobArgs args;
  args.restaurant_name = "Spice Route";
  args.restaurant_address = "12 MG Road, Pune";
  args.gst_number = "27ABCDE1234F1Z5";
  for (auto _ : state) {
    const auto order = zk::parse_order_json(json);
    benchmark::DoNotOptimize(zk::build_bill(*order, args, kNow));
  }
}
BENCHMARK(BM_BillFromJson)->Arg(8)->Arg(100);

}  // namespace

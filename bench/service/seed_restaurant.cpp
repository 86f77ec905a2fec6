// Fills a database with one busy restaurant for the service benchmarks: a menu, tables, an ADMIN and a STAFF
// account, and N completed orders spread over the past 365 days (default 200,000, about 550 a day).
// Usage: zk_bench_seed DB_URL [ORDERS] [TABLES]; prints one JSON line describing what it made.
#include <iostream>
#include <random>

#include "service/app_context.h"
#include "service/auth/passwords.h"
#include "service/core/enums.h"
#include "service/core/time_util.h"
#include "service/resources/accounts.h"
#include "service/resources/sales_ledger.h"
#include "service/storage/schema.h"

using namespace zk::service;
using zk::db::v;

// Works in stages that build on each other: the restaurant with its menu and tables, the orders
// that refer to them, the ledger, the statistics, and last the JSON line, which is printed only
// once everything is committed.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zk_bench_seed DB_URL [ORDERS] [TABLES]\n";
    return 2;
  }
  const std::string url = argv[1];
  const long orders = argc > 2 ? std::stol(argv[2]) : 200000;
  const int tables = argc > 3 ? std::stoi(argv[3]) : 64;
  // The same offset goes to local_day, local_day_start and ledger::rebuild. With different ones,
  // orders would be spread over one set of local days and totalled by another.
  const int offset = 330;
  init_crypto();
  auto db = zk::db::Database::open(url);
  zk::db::migrate(*db);
  const std::string rid = "bench-restaurant";
  // Hashed before the transaction opens, so the deliberately slow work does not prolong it.
  const auto admin_hash = hash_password("bench-admin-pass");
  const auto staff_hash = hash_password("bench-staff-pass");
  // Read once, so that all timestamps and the range of days derive from the same instant.
  const std::int64_t now = now_ms();
  const std::int64_t today = local_day(now, offset);
  // The fixed seed makes one build draw the same prices and quantities on each run; ids and times
  // still differ.
  std::mt19937 rng(7);
  // Both bounds are inclusive.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  struct Item {
    std::string id, name, category_id, category;
    double price;
  };
  std::vector<Item> menu;
  std::vector<std::string> table_ids;
  zk::db::write_tx(*db, [&](zk::db::Connection& c) {
    // The fixed id and email keys let a new run find the rows of an earlier one, which must go
    // before the same values are inserted again.
    c.execute("DELETE FROM restaurants WHERE id = $1", {v(rid)});
    c.execute("DELETE FROM users WHERE email_key IN ('bench@zaykora.test', 'bench-staff@zaykora.test')");
    // last_bill_number starts at the order count because the orders below take the bill numbers 1
    // to that count.
    c.execute(
        "INSERT INTO restaurants (id, name, gst_percentage, last_bill_number, created_at, updated_at) "
        "VALUES ($1, 'Bench Bhavan', 5, $2, $3, $3)",
        {v(rid), v(static_cast<std::int64_t>(orders)), v(now)});
    create_user(c, rid, "Bench Admin", "bench@zaykora.test", Role::admin, admin_hash);
    create_user(c, rid, "Bench Staff", "bench-staff@zaykora.test", Role::staff, staff_hash);
    const char* cats[] = {"Starters", "Mains", "Rice", "Breads", "Drinks", "Desserts"};
    // Six categories of five items make 30 menu entries. Adding ci gives each category its own
    // creation time, in list order.
    for (int ci = 0; ci < 6; ++ci) {
      auto cid = new_uuid();
      c.execute("INSERT INTO categories (restaurant_id, id, name, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)",
                {v(rid), v(cid), v(cats[ci]), v(now + ci)});
      for (int i = 0; i < 5; ++i) {
        // Prices run from 40 to 340 in steps of 10. They are whole numbers, so the cast to an
        // integer in the final output loses nothing.
        Item it{new_uuid(), std::string(cats[ci]) + " " + std::to_string(i + 1), cid, cats[ci],
                40.0 + pick(0, 30) * 10};
        c.execute(
            "INSERT INTO menu_items (restaurant_id, id, category_id, name, price, image, created_at, updated_at) "
            "VALUES ($1, $2, $3, $4, $5, '🍛', $6, $6)",
            {v(rid), v(it.id), v(cid), v(it.name), v(it.price), v(now)});
        menu.push_back(it);
      }
    }
    for (int t = 0; t < tables; ++t) {
      auto tid = new_uuid();
      c.execute(
          "INSERT INTO dining_tables (restaurant_id, id, number, capacity, status, created_at, updated_at) "
          "VALUES ($1, $2, $3, 4, 'EMPTY', $4, $4)",
          {v(rid), v(tid), v(std::to_string(t + 1)), v(now + t)});
      table_ids.push_back(tid);
    }
  });

  // Completed orders, oldest first, in transactions of 5,000, paid by each method in turn.
  const char* const kMethods[] = {"CASH", "UPI", "CARD"};
  // Runs on across the transactions, as it decides the day, the bill number and the payment method
  // of each order.
  long made = 0;
  while (made < orders) {
    zk::db::write_tx(*db, [&](zk::db::Connection& c) {
      for (int k = 0; k < 5000 && made < orders; ++k, ++made) {
        // Multiplies before the integer division, which spreads the orders evenly. With 200,000
        // orders, number 0 falls on today - 364, number 100,000 on today - 182 (36,500,000 /
        // 200,000 = 182), and the last on today.
        std::int64_t day = today - 364 + made * 365 / orders;
        // A random moment from 11:00 up to the last millisecond before 23:00 local time.
        std::int64_t at = local_day_start(day, offset) + (11 * 60 + pick(0, 12 * 60 - 1)) * 60000LL + pick(0, 59999);
        // Today's orders could lie in the future, so those are moved to between 1 and 61 minutes
        // before now.
        if (at > now - 60000) at = now - 60000 - pick(0, 3600000);
        auto oid = new_uuid();
        int lines = pick(1, 4);
        double subtotal = 0;
        // The pointers into menu stay valid because menu no longer changes after the first
        // transaction.
        std::vector<std::pair<const Item*, int>> chosen;
        for (int l = 0; l < lines; ++l) {
          const Item& it = menu[static_cast<size_t>(pick(0, static_cast<int>(menu.size()) - 1))];
          int q = pick(1, 3);
          chosen.emplace_back(&it, q);
          subtotal += it.price * q;
        }
        // Must agree with the gst_percentage of 5 stored on the restaurant and the order. Two
        // items at 120 give a subtotal of 240, a tax of 12 and a final amount of 252.
        double tax = subtotal * 0.05;
        // Needs at least one table, or the range given to pick would be empty.
        const auto& table = table_ids[static_cast<size_t>(pick(0, tables - 1))];
        // $9, 30 minutes after creation, serves as both updated_at and completed_at. The payment
        // method is $10 though its column comes before the times.
        c.execute(
            "INSERT INTO orders (restaurant_id, id, table_id, table_number, status, coupon_code, total_amount, "
            "discount_amount, tax_amount, final_amount, gst_percentage, bill_number, payment_method, created_at, "
            "updated_at, completed_at) VALUES ($1, $2, $3, '1', 'COMPLETED', NULL, $4, 0, $5, $6, 5, $7, $10, $8, $9, "
            "$9)",
            {v(rid), v(oid), v(table), v(subtotal), v(tax), v(subtotal + tax), v(static_cast<std::int64_t>(made + 1)),
             v(at), v(at + 1800000), v(kMethods[made % 3])});
        // Numbers the lines from 0 in the order drawn. An item drawn twice stays two lines, each
        // with its own copy of the name, category and price.
        int pos = 0;
        for (auto& [it, q] : chosen)
          c.execute(
              "INSERT INTO order_items (restaurant_id, id, order_id, position, menu_item_id, name, image, category_id, "
              "category_name, price, quantity, kot_printed_quantity) VALUES ($1, $2, $3, $4, $5, $6, '🍛', $7, $8, $9, "
              "$10, $10)",
              {v(rid), v(new_uuid()), v(oid), v(static_cast<std::int64_t>(pos++)), v(it->id), v(it->name),
               v(it->category_id), v(it->category), v(it->price), v(static_cast<std::int64_t>(q))});
      }
    });
  }
  // The orders went in as plain inserts, so the ledger is built from them once, after the last
  // batch.
  zk::db::write_tx(*db, [&](zk::db::Connection& c) { ledger::rebuild(c, offset); });
  if (db->backend() == zk::db::Backend::postgres)
    db->conn().execute_script("ANALYZE");
  else
    db->conn().execute_script("ANALYZE");

  // The ids and prices are both written in menu order, so entry i of "prices" belongs to entry i
  // of "menuItems".
  std::string menu_ids, menu_prices, table_list;
  for (size_t i = 0; i < menu.size(); ++i) menu_ids += (i ? "," : "") + std::string("\"") + menu[i].id + "\"";
  for (size_t i = 0; i < menu.size(); ++i)
    menu_prices += (i ? "," : "") + std::to_string(static_cast<long long>(menu[i].price));
  for (size_t i = 0; i < table_ids.size(); ++i) table_list += (i ? "," : "") + std::string("\"") + table_ids[i] + "\"";
  // A full day of orders: yesterday in local time, named by its UTC date at local noon.
  std::string day = format_date(civil_from_days(today - 1));
  std::cout << "{\"restaurantId\":\"" << rid << "\",\"orders\":" << orders << ",\"day\":\"" << day
            << "\",\"admin\":\"bench@zaykora.test\",\"adminPassword\":\"bench-admin-pass\","
            << "\"staff\":\"bench-staff@zaykora.test\",\"staffPassword\":\"bench-staff-pass\","
            << "\"menuItems\":[" << menu_ids << "],\"prices\":[" << menu_prices << "],\"tables\":[" << table_list
            << "]}" << std::endl;
  return 0;
}

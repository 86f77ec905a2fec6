/*
 * Makes the super-administrator and the demo restaurant at start, each only when a query finds it
 * absent, so that a restart leaves existing data alone. ensure_superadmin checks twice, once
 * before the costly hashing and again inside the write transaction. seed_demo first writes the
 * restaurant with its users, menu, tables and coupon in one transaction, then sends orders through
 * orders::place and orders::complete, using the item and table ids collected on the way. The order
 * of its steps matters: past orders, then the kitchen marking, then the two open orders.
 */
#include "service/seed/startup_accounts.h"

#include <random>

#include "service/auth/passwords.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/resources/accounts.h"
#include "service/resources/orders.h"
#include "service/storage/short_codes.h"

namespace zk::service {

using db::v;

// Without a configured e-mail nothing is made or printed. The look-up uses the normalized address,
// while the account and the messages get the address as configured.
void ensure_superadmin(AppContext& app, std::ostream& out) {
  if (!app.settings.superadmin_email) return;
  const std::string email = *app.settings.superadmin_email;
  auto& c = app.db.conn();
  if (!c.query("SELECT 1 FROM users WHERE email_key = $1", {v(normalize_email(email))}).empty()) {
    out << "Super-administrator: " << email << " (existing account, password unchanged)\n";
    out.flush();
    return;
  }
  bool generated = !app.settings.superadmin_password;
  std::string password = generated ? random_password(16) : *app.settings.superadmin_password;
  // Hashed before the transaction, so the slow work does not hold it open and is not repeated if
  // the lambda runs again.
  auto hash = hash_password(password);
  // Set afresh each time the lambda runs, so after a retry it tells what the last run did.
  bool created = false;
  db::write_tx(
      app.db,
      [&](db::Connection& tx) {
        // Another instance starting on the same database may have made it meanwhile.
        created = tx.query("SELECT 1 FROM users WHERE email_key = $1", {v(normalize_email(email))}).empty();
        if (created) create_user(tx, std::nullopt, "Super Admin", email, Role::super_admin, hash);
      },
      /*retry_unique=*/true);
  // The password made above belongs to no account in this case, so it must not be printed.
  if (!created) {
    out << "Super-administrator: " << email << " (made by another instance meanwhile)\n";
    out.flush();
    return;
  }
  out << "Super-administrator created: " << email << "\n";
  if (generated) out << "  Its generated password (shown only now): " << password << "\n";
  out.flush();
}

namespace {

struct DemoItem {
  const char* name;
  const char* image;
  double price;
};
struct DemoCategory {
  const char* name;
  std::vector<DemoItem> items;
};

// Built on the first call and shared afterwards. seed_demo flattens it in this order and picks
// dishes by position for the two open orders, so inserting or moving entries changes what they
// contain.
const std::vector<DemoCategory>& demo_menu() {
  static const std::vector<DemoCategory> menu = {
      {"Starters",
       {{"Paneer Tikka", "🧀", 249},
        {"Veg Samosa (2 pcs)", "🥟", 60},
        {"Chicken 65", "🍗", 279},
        {"Hara Bhara Kebab", "🥙", 199}}},
      {"Main Course",
       {{"Butter Chicken", "🍛", 349},
        {"Dal Makhani", "🍲", 229},
        {"Palak Paneer", "🥬", 259},
        {"Chole Bhature", "🫓", 189}}},
      {"Biryani & Rice",
       {{"Hyderabadi Chicken Biryani", "🍚", 329}, {"Veg Dum Biryani", "🥘", 249}, {"Jeera Rice", "🍙", 149}}},
      {"Breads", {{"Butter Naan", "🫓", 49}, {"Garlic Naan", "🧄", 69}, {"Tandoori Roti", "🌾", 29}}},
      {"Beverages", {{"Masala Chai", "☕", 39}, {"Mango Lassi", "🥭", 99}, {"Fresh Lime Soda", "🍋", 79}}},
      {"Desserts", {{"Gulab Jamun", "🍮", 89}, {"Rasmalai", "🍨", 119}, {"Kulfi", "🍦", 99}}},
  };
  return menu;
}

void print_logins(AppContext& app, std::ostream& out, const std::string& staff_email) {
  out << "Demo restaurant \"Spice Hub\" logins:\n"
      << "  ADMIN  " << kDemoAdminEmail << "  password: " << app.settings.demo_admin_password
      << "  (setting --demo-admin-password / ZK_DEMO_ADMIN_PASSWORD)\n"
      << "  STAFF  " << staff_email << "  password: " << app.settings.demo_staff_password
      << "  (setting --demo-staff-password / ZK_DEMO_STAFF_PASSWORD)\n";
  out.flush();
}

}  // namespace

// The restaurant row alone decides: once it exists, nothing is written and only the logins are
// printed.
void seed_demo(AppContext& app, std::ostream& out) {
  const std::string rid = kDemoRestaurantId;
  const std::string name = "Spice Hub";
  if (!app.db.conn().query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) {
    // The staff address is read back because it was derived from a short code when the restaurant
    // was made. The oldest staff account is taken, and "(none)" is shown when there is none left.
    auto staff = app.db.conn().query(
        "SELECT email FROM users WHERE restaurant_id = $1 AND role = 'STAFF' ORDER BY created_at, id LIMIT 1",
        {v(rid)});
    print_logins(app, out, staff.empty() ? "(none)" : staff[0].text(0));
    return;
  }
  std::string staff_email;
  const auto admin_hash = hash_password(app.settings.demo_admin_password);
  const auto staff_hash = hash_password(app.settings.demo_staff_password);
  // A fixed seed gives the same sequence of picks with the same standard library. The standard
  // fixes the output of mt19937 but not how uniform_int_distribution maps it.
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  const std::int64_t now = now_ms();
  const int off = app.settings.utc_offset_minutes;
  const std::int64_t today = local_day(now, off);
  // 40 days back, which is before the first order, placed 35 days back at the earliest.
  const std::int64_t created = local_day_start(today - 40, off);
  std::vector<std::pair<std::string, double>> items;  // id, price
  std::vector<std::string> tables;
  db::write_tx(app.db, [&](db::Connection& c) {
    c.execute(
        "INSERT INTO restaurants (id, name, address, phone, gst_number, gst_percentage, last_bill_number, "
        "rounding_mode, "
        "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, 0, 'PAISA', $7, $7)",
        {v(rid), v(name), v("12 MG Road, Bengaluru 560001"), v("+91 80 4000 1234"), v("29ABCDE1234F1Z5"), v(5.0),
         v(created)});
    staff_email =
        derive_staff_email(kDemoStaffPrefix, db::claim_short_code(c, rid, name), app.settings.staff_mail_domain);
    create_user(c, rid, "Priya Sharma", kDemoAdminEmail, Role::admin, admin_hash);
    create_user(c, rid, "Ravi Kumar", staff_email, Role::staff, staff_hash);
    // Every row from here on gets a time one millisecond later than the row before, so sorting by
    // created_at keeps the order of the menu: the first category has created + 1, its first dish
    // created + 2.
    std::int64_t t = created;
    for (const auto& cat : demo_menu()) {
      auto cid = new_uuid();
      c.execute("INSERT INTO categories (restaurant_id, id, name, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)",
                {v(rid), v(cid), v(cat.name), v(++t)});
      for (const auto& it : cat.items) {
        auto mid = new_uuid();
        c.execute(
            "INSERT INTO menu_items (restaurant_id, id, category_id, name, price, image, description, is_available, "
            "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, '', 1, $7, $7)",
            {v(rid), v(mid), v(cid), v(it.name), v(it.price), v(it.image), v(++t)});
        items.emplace_back(mid, it.price);
      }
    }
    for (int n = 1; n <= 12; ++n) {
      auto tid = new_uuid();
      // Capacity goes by number: multiples of three seat 6, other odd numbers 2, other even
      // numbers 4. Tables 1, 2, 3 and 6 thus seat 2, 4, 6 and 6.
      c.execute(
          "INSERT INTO dining_tables (restaurant_id, id, number, capacity, status, current_order_id, created_at, "
          "updated_at) VALUES ($1, $2, $3, $4, 'EMPTY', NULL, $5, $5)",
          {v(rid), v(tid), v(std::to_string(n)), v(static_cast<std::int64_t>(n % 3 == 0 ? 6 : (n % 2 ? 2 : 4))),
           v(++t)});
      tables.push_back(tid);
    }
    c.execute(
        "INSERT INTO coupons (restaurant_id, id, code, discount_percentage, is_active, created_at, updated_at) "
        "VALUES ($1, $2, 'WELCOME10', 10, 1, $3, $3)",
        {v(rid), v(new_uuid()), v(++t)});
  });

  // Completed orders over the past five weeks, busier at weekends, between noon and eleven at night.
  static const PaymentMethod kMethods[] = {PaymentMethod::cash, PaymentMethod::upi, PaymentMethod::card,
                                           PaymentMethod::upi};
  for (std::int64_t day = today - 35; day <= today; ++day) {
    // Adding 4 makes day 0 a Thursday, the weekday of 1 January 1970.
    int weekday = static_cast<int>((day + 4) % 7);  // 0 = Sunday
    int count = (weekday == 0 || weekday == 6) ? pick(10, 16) : pick(5, 10);
    std::vector<std::int64_t> times;
    // The minute of the day runs from 720 to 720 + 659 = 1379, that is from 12:00 to 22:59, and up
    // to 59999 ms are added within that minute.
    for (int i = 0; i < count; ++i)
      times.push_back(local_day_start(day, off) + (12 * 60 + pick(0, 11 * 60 - 1)) * 60000LL + pick(0, 59999));
    // Sorting places the orders in time order and lets the loop below stop at the first one that
    // is too recent.
    std::sort(times.begin(), times.end());
    for (auto at : times) {
      // An order is completed at most 40 minutes after it was placed, so a margin of 45 keeps
      // every completion in the past. At 21:00 an order of 20:30 is left out, and so are all later
      // ones.
      if (at + 45 * 60000LL > now) break;
      orders::PlaceInput in;
      in.restaurant_id = rid;
      // The range 0 to 11 matches the 12 tables made above and must change with their number.
      in.table_id = tables[static_cast<size_t>(pick(0, 11))];
      in.created_at = at;
      int lines = pick(1, 4);
      for (int l = 0; l < lines; ++l) {
        const auto& it = items[static_cast<size_t>(pick(0, static_cast<int>(items.size()) - 1))];
        bool dup = false;
        // A dish picked twice is dropped, so an order may have fewer lines than drawn. The first
        // pick has nothing to clash with, so no order is empty.
        for (auto& existing : in.items) dup = dup || existing.menu_item_id == it.first;
        if (!dup) in.items.push_back({it.first, pick(1, 3), it.second});
      }
      if (pick(0, 9) == 0) in.coupon_code = "WELCOME10";
      auto placed = orders::place(app, in);
      // Completed at once, 20 to 40 minutes after its own start, so this loop leaves no order open
      // when the next one is placed. UPI stands twice in kMethods and so is drawn about half the
      // time.
      orders::complete(app, placed.order_id, kMethods[pick(0, 3)], at + pick(20, 40) * 60000LL);
    }
  }
  // The kitchen saw every line of the paid orders.
  db::write_tx(app.db, [&](db::Connection& c) {
    // This touches every line of the restaurant, so it must run before the two open orders are
    // placed; otherwise their lines would count as printed too.
    c.execute("UPDATE order_items SET kot_printed_quantity = quantity WHERE restaurant_id = $1", {v(rid)});
  });
  // Two tables are busy right now.
  for (size_t t : {2u, 6u}) {
    orders::PlaceInput in;
    in.restaurant_id = rid;
    in.table_id = tables[t];
    // Positions in the flattened menu: 4 is Butter Chicken, after four starters, and 11 is Butter
    // Naan, after 4 + 4 + 3 dishes. Indexes 2 and 6 of the tables are numbers 3 and 7.
    in.items.push_back({items[4].first, 2, items[4].second});
    in.items.push_back({items[11].first, 4, items[11].second});
    orders::place(app, in);
  }
  print_logins(app, out, staff_email);
}

}  // namespace zk::service

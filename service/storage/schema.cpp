// One schema for SQLite and PostgreSQL. Every restaurant-owned row carries restaurant_id and is keyed by
// (restaurant_id, id) so that a PostgreSQL deployment can be sharded by restaurant; ids are also unique on their
// own because the protocol addresses records by id alone. Times are milliseconds since the epoch (UTC), money
// is a double of rupees, booleans are 0/1.
#include "service/storage/schema.h"

#include "service/storage/short_codes.h"

#include <vector>

namespace zk::db {
namespace {

struct Migration {
  int version;
  std::vector<const char*> statements;
  void (*then)(Connection&) = nullptr;  // a step in code after the statements, in the same transaction
};

const std::vector<Migration>& migrations() {
  static const std::vector<Migration> kMigrations = {
      {1,
       {
           R"(CREATE TABLE restaurants (
                id TEXT PRIMARY KEY,
                name TEXT NOT NULL,
                address TEXT NOT NULL DEFAULT '',
                phone TEXT NOT NULL DEFAULT '',
                gst_number TEXT NOT NULL DEFAULT '',
                gst_percentage DOUBLE PRECISION,
                last_bill_number BIGINT NOT NULL DEFAULT 0,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL))",
           R"(CREATE TABLE users (
                id TEXT PRIMARY KEY,
                restaurant_id TEXT REFERENCES restaurants(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                email TEXT NOT NULL,
                email_key TEXT NOT NULL UNIQUE,
                role TEXT NOT NULL,
                password_hash TEXT NOT NULL,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL))",
           "CREATE INDEX users_restaurant ON users(restaurant_id, created_at)",
           R"(CREATE TABLE sessions (
                token_hash TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                created_at BIGINT NOT NULL,
                expires_at BIGINT NOT NULL))",
           "CREATE INDEX sessions_user ON sessions(user_id)",
           R"(CREATE TABLE login_failures (
                email_key TEXT NOT NULL,
                at BIGINT NOT NULL))",
           "CREATE INDEX login_failures_key ON login_failures(email_key, at)",
           R"(CREATE TABLE dining_tables (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL UNIQUE,
                number TEXT NOT NULL,
                capacity BIGINT NOT NULL,
                status TEXT NOT NULL,
                current_order_id TEXT,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id)))",
           R"(CREATE TABLE categories (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL UNIQUE,
                name TEXT NOT NULL,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id)))",
           R"(CREATE TABLE menu_items (
                restaurant_id TEXT NOT NULL,
                id TEXT NOT NULL UNIQUE,
                category_id TEXT NOT NULL,
                name TEXT NOT NULL,
                price DOUBLE PRECISION NOT NULL,
                image TEXT NOT NULL,
                description TEXT NOT NULL DEFAULT '',
                is_available BIGINT NOT NULL DEFAULT 1,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id),
                FOREIGN KEY (restaurant_id, category_id) REFERENCES categories(restaurant_id, id) ON DELETE CASCADE))",
           "CREATE INDEX menu_items_category ON menu_items(restaurant_id, category_id)",
           R"(CREATE TABLE coupons (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL UNIQUE,
                code TEXT NOT NULL,
                discount_percentage DOUBLE PRECISION NOT NULL,
                is_active BIGINT NOT NULL DEFAULT 1,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id),
                UNIQUE (restaurant_id, code)))",
           R"(CREATE TABLE orders (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL UNIQUE,
                table_id TEXT NOT NULL,
                table_number TEXT NOT NULL,
                status TEXT NOT NULL,
                coupon_code TEXT,
                total_amount DOUBLE PRECISION NOT NULL,
                discount_amount DOUBLE PRECISION NOT NULL,
                tax_amount DOUBLE PRECISION NOT NULL,
                final_amount DOUBLE PRECISION NOT NULL,
                gst_percentage DOUBLE PRECISION NOT NULL,
                bill_number BIGINT NOT NULL,
                payment_method TEXT,
                created_at BIGINT NOT NULL,
                updated_at BIGINT NOT NULL,
                completed_at BIGINT,
                PRIMARY KEY (restaurant_id, id),
                UNIQUE (restaurant_id, bill_number)))",
           // At most one open order per table, whatever races between terminals.
           "CREATE UNIQUE INDEX orders_one_pending_per_table ON orders(restaurant_id, table_id) "
           "WHERE status = 'PENDING'",
           "CREATE INDEX orders_created ON orders(restaurant_id, created_at)",
           R"(CREATE TABLE order_items (
                restaurant_id TEXT NOT NULL,
                id TEXT NOT NULL UNIQUE,
                order_id TEXT NOT NULL,
                position BIGINT NOT NULL,
                menu_item_id TEXT NOT NULL,
                name TEXT NOT NULL,
                image TEXT NOT NULL,
                category_id TEXT NOT NULL,
                category_name TEXT NOT NULL,
                price DOUBLE PRECISION NOT NULL,
                quantity BIGINT NOT NULL,
                kot_printed_quantity BIGINT NOT NULL DEFAULT 0,
                PRIMARY KEY (restaurant_id, id),
                FOREIGN KEY (restaurant_id, order_id) REFERENCES orders(restaurant_id, id) ON DELETE CASCADE))",
           "CREATE INDEX order_items_order ON order_items(restaurant_id, order_id, position)",
           // Completed sales per local day (and per category), kept in step with the orders in the same
           // transactions, so that analytics over a year read a few hundred rows.
           R"(CREATE TABLE daily_sales (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                day BIGINT NOT NULL,
                orders BIGINT NOT NULL,
                revenue DOUBLE PRECISION NOT NULL,
                PRIMARY KEY (restaurant_id, day)))",
           R"(CREATE TABLE daily_category_sales (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                day BIGINT NOT NULL,
                category TEXT NOT NULL,
                revenue DOUBLE PRECISION NOT NULL,
                PRIMARY KEY (restaurant_id, day, category)))",
           R"(CREATE TABLE system_settings (
                key TEXT PRIMARY KEY,
                value TEXT NOT NULL,
                updated_at BIGINT NOT NULL))",
           R"(CREATE TABLE service_meta (
                key TEXT PRIMARY KEY,
                value TEXT NOT NULL))",
       }},
      // Order lines keyed by their order: no lookup ever uses a line's own id, and two indexes on random ids
      // cost two random page writes per line.
      {2,
       {
           R"(CREATE TABLE order_lines (
                restaurant_id TEXT NOT NULL,
                order_id TEXT NOT NULL,
                position BIGINT NOT NULL,
                id TEXT NOT NULL,
                menu_item_id TEXT NOT NULL,
                name TEXT NOT NULL,
                image TEXT NOT NULL,
                category_id TEXT NOT NULL,
                category_name TEXT NOT NULL,
                price DOUBLE PRECISION NOT NULL,
                quantity BIGINT NOT NULL,
                kot_printed_quantity BIGINT NOT NULL DEFAULT 0,
                PRIMARY KEY (restaurant_id, order_id, position),
                FOREIGN KEY (restaurant_id, order_id) REFERENCES orders(restaurant_id, id) ON DELETE CASCADE))",
           "INSERT INTO order_lines (restaurant_id, order_id, position, id, menu_item_id, name, image, category_id, "
           "category_name, price, quantity, kot_printed_quantity) SELECT restaurant_id, order_id, position, id, "
           "menu_item_id, name, image, category_id, category_name, price, quantity, kot_printed_quantity "
           "FROM order_items",
           "DROP TABLE order_items",
           "ALTER TABLE order_lines RENAME TO order_items",
       }},
      // Changes from several terminals and offline replays: a revision per order, deleted orders and tables
      // remembered, and the change ids already applied (a retried request changes nothing twice).
      {3,
       {
           "ALTER TABLE orders ADD COLUMN revision BIGINT NOT NULL DEFAULT 1",
           R"(CREATE TABLE deleted_orders (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL,
                deleted_at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id)))",
           R"(CREATE TABLE deleted_tables (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL,
                number TEXT NOT NULL,
                deleted_at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id)))",
           R"(CREATE TABLE applied_changes (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                change_id TEXT NOT NULL,
                order_id TEXT NOT NULL,
                at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, change_id)))",
       }},
      // The sign-in throttle counts attempts per client address and per (address, account) in fixed windows,
      // with one row per key that an upsert bumps atomically.
      {4,
       {
           R"(CREATE TABLE login_throttle (
                key TEXT PRIMARY KEY,
                window_start BIGINT NOT NULL,
                attempts BIGINT NOT NULL))",
           "DROP TABLE login_failures",
       }},
      // Prices a menu item had until a moment (changed or deleted), so that orders taken on a terminal before
      // the change still pass the price check for a day, and lines of deleted items keep their last price.
      {5,
       {
           R"(CREATE TABLE menu_price_history (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                menu_item_id TEXT NOT NULL,
                price DOUBLE PRECISION NOT NULL,
                until BIGINT NOT NULL))",
           "CREATE INDEX menu_price_history_item ON menu_price_history(restaurant_id, menu_item_id, until)",
           // Items deleted before prices were remembered: the price of their latest order line.
           R"(INSERT INTO menu_price_history (restaurant_id, menu_item_id, price, until)
              SELECT restaurant_id, menu_item_id, price, 0 FROM (
                SELECT i.restaurant_id, i.menu_item_id, i.price, ROW_NUMBER() OVER (
                         PARTITION BY i.restaurant_id, i.menu_item_id ORDER BY o.created_at DESC, i.position) AS n
                FROM order_items i JOIN orders o ON o.restaurant_id = i.restaurant_id AND o.id = i.order_id
                WHERE NOT EXISTS (SELECT 1 FROM menu_items m
                                  WHERE m.restaurant_id = i.restaurant_id AND m.id = i.menu_item_id)) t
              WHERE n = 1)",
       }},
      // Bills in exact paise: a restaurant's UPI payee and rounding mode; each order keeps its GST halves and
      // round-off as priced. Orders priced before have NULL halves, read as half the tax each.
      {6,
       {
           "ALTER TABLE restaurants ADD COLUMN upi_id TEXT",
           "ALTER TABLE restaurants ADD COLUMN rounding_mode TEXT NOT NULL DEFAULT 'NONE'",
           "ALTER TABLE orders ADD COLUMN cgst_amount DOUBLE PRECISION",
           "ALTER TABLE orders ADD COLUMN sgst_amount DOUBLE PRECISION",
           "ALTER TABLE orders ADD COLUMN round_off_amount DOUBLE PRECISION NOT NULL DEFAULT 0",
       }},
      // Every keyed order change, not only placements: the request a key was first used for and the answer it
      // got (a repeat answers the same), kept a week. Keys recorded before have neither and keep answering the
      // order as it stands. Coupons deleted since are kept as history, and each order keeps the percentage it
      // was priced with (NULL before), so that a replayed order keeps the discount it was taken with.
      {7,
       {
           "ALTER TABLE applied_changes ADD COLUMN request TEXT",
           "ALTER TABLE applied_changes ADD COLUMN answer_status BIGINT",
           "ALTER TABLE applied_changes ADD COLUMN answer TEXT",
           "CREATE INDEX applied_changes_at ON applied_changes(at)",
           R"(CREATE TABLE coupon_history (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                code TEXT NOT NULL,
                discount_percentage DOUBLE PRECISION NOT NULL,
                since BIGINT NOT NULL,
                until BIGINT NOT NULL))",
           "CREATE INDEX coupon_history_code ON coupon_history(restaurant_id, code, until)",
           "ALTER TABLE orders ADD COLUMN coupon_percentage DOUBLE PRECISION",
       }},
      // Each restaurant's short code, the part of its staff logins that names it; unique, unlike names.
      {8,
       {
           "ALTER TABLE restaurants ADD COLUMN short_code TEXT",
           "CREATE UNIQUE INDEX restaurants_short_code ON restaurants(short_code)",
       },
       &claim_missing_short_codes},
      // When each user last signed in (NULL: not since this was kept), for the count of active users.
      {9,
       {
           "ALTER TABLE users ADD COLUMN last_signed_in_at BIGINT",
       }},
      // Dishes the kitchen already had, taken off an order or gone with a deleted one: each kept with who, when,
      // why and for how much. A deleted order is kept as cancelled with its bill number and reason (older rows
      // have neither). Staff may void only where the restaurant allows it.
      {10,
       {
           "ALTER TABLE restaurants ADD COLUMN staff_may_void BIGINT NOT NULL DEFAULT 0",
           "ALTER TABLE deleted_orders ADD COLUMN bill_number BIGINT",
           "ALTER TABLE deleted_orders ADD COLUMN table_number TEXT",
           "ALTER TABLE deleted_orders ADD COLUMN final_amount DOUBLE PRECISION",
           "ALTER TABLE deleted_orders ADD COLUMN reason TEXT",
           "ALTER TABLE deleted_orders ADD COLUMN user_name TEXT",
           "CREATE INDEX deleted_orders_at ON deleted_orders(restaurant_id, deleted_at)",
           R"(CREATE TABLE order_voids (
                restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
                id TEXT NOT NULL,
                order_id TEXT NOT NULL,
                bill_number BIGINT NOT NULL,
                table_number TEXT NOT NULL,
                menu_item_id TEXT NOT NULL,
                name TEXT NOT NULL,
                quantity BIGINT NOT NULL,
                price DOUBLE PRECISION NOT NULL,
                reason TEXT NOT NULL,
                user_id TEXT NOT NULL,
                user_name TEXT NOT NULL,
                at BIGINT NOT NULL,
                PRIMARY KEY (restaurant_id, id)))",
           "CREATE INDEX order_voids_at ON order_voids(restaurant_id, at)",
       }},
      // A note for the kitchen on an order line (the same dish with another note is another line), and the
      // restaurant's quick notes (a JSON array of texts). A bill paid with several methods keeps its parts
      // (a JSON array of {method, amount}; NULL: paid with its one payment method).
      {11,
       {
           "ALTER TABLE orders ADD COLUMN payments TEXT",
           "ALTER TABLE order_items ADD COLUMN note TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE order_voids ADD COLUMN note TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE restaurants ADD COLUMN quick_notes TEXT NOT NULL DEFAULT '[]'",
       }},
  };
  return kMigrations;
}

}  // namespace

namespace {

// Instances starting together on one PostgreSQL database migrate one after the other: the first applies the
// migrations, the others then find them applied. (SQLite has one process per file.)
constexpr std::int64_t kMigrationLockKey = 0x7a61796b6f7261;  // "zaykora"

class MigrationLock {
 public:
  explicit MigrationLock(Connection& c) : c_(c), held_(c.backend() == Backend::postgres) {
    if (held_) c_.query("SELECT pg_advisory_lock($1)", {v(kMigrationLockKey)});
  }
  ~MigrationLock() {
    if (!held_) return;
    try {
      c_.query("SELECT pg_advisory_unlock($1)", {v(kMigrationLockKey)});
    } catch (...) {
      // The lock ends with the session anyway.
    }
  }
  MigrationLock(const MigrationLock&) = delete;
  MigrationLock& operator=(const MigrationLock&) = delete;

 private:
  Connection& c_;
  bool held_;
};

}  // namespace

int migrate(Database& db) {
  auto& c = db.conn();
  // A migration may rewrite a large table: the limits that keep requests short do not apply to it.
  struct LongStatements {
    Connection& c;
    explicit LongStatements(Connection& conn) : c(conn) {
      if (c.backend() != Backend::postgres) return;
      c.set_wait_limit(std::chrono::hours(1));
      c.execute_script("SET statement_timeout = 0");
    }
    ~LongStatements() {
      if (c.backend() != Backend::postgres) return;
      c.set_wait_limit(std::chrono::milliseconds(0));
      try {
        c.execute_script("RESET statement_timeout");
      } catch (...) {
      }
    }
  } long_statements(c);
  MigrationLock lock(c);
  c.execute_script(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
  int current = 0;
  for (const auto& m : migrations()) {
    write_tx(db, [&](Connection& tx) {
      auto rows = tx.query("SELECT version FROM schema_migrations WHERE version = $1", {v(m.version)});
      if (!rows.empty()) return;
      for (const char* stmt : m.statements) tx.execute_script(stmt);
      if (m.then) m.then(tx);
      tx.execute("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
                 {v(m.version), v(static_cast<std::int64_t>(0))});
    });
    current = m.version;
  }
  return current;
}

}  // namespace zk::db

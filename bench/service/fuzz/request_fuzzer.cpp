// libFuzzer target: one API request per input, decoded and routed exactly as the service does, then handled on
// a small seeded restaurant in a scratch SQLite database. An input is "METHOD PATH[?QUERY]\n" then the body;
// its first byte picks the caller (super-administrator, ADMIN or STAFF of the restaurant, or nobody).
// Routes that spend a password hash per call (sign-in, account creation, password changes, new restaurants)
// and the file upload are routed but not handled, to keep runs fast.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "service/app_context.h"
#include "service/auth/passwords.h"
#include "service/core/enums.h"
#include "service/http/router.h"
#include "service/resources/modules.h"
#include "service/storage/database.h"
#include "service/storage/schema.h"

using namespace zk::service;

namespace {

// What all inputs share. It is filled in the order db, app, router, because the AppContext is made
// from the open database and the routes are registered against that AppContext.
struct World {
  std::unique_ptr<zk::db::Database> db;
  std::unique_ptr<AppContext> app;
  Router router;
  Principal super, admin, staff;
};

// Makes a caller directly, without a sign-in. The role text must be one that parse_role knows,
// since its result is dereferenced unchecked.
Principal principal(const std::string& id, const std::string& role, std::optional<std::string> rid) {
  Principal p;
  p.user_id = id;
  p.role = *zk::service::parse_role(role);
  p.email = id + "@fuzz.test";
  p.restaurant_id = std::move(rid);
  p.token_hash = "fuzz-" + id;
  return p;
}

// Built on the first call and kept until the process ends. Nothing resets the database between
// inputs, so what one handler commits is still there for the next, and a failure may depend on the
// inputs before it.
World& world() {
  static World* w = [] {
    auto* w = new World;
    init_crypto();
    // The process id gives fuzzers running side by side a database file each.
    auto dir = std::filesystem::temp_directory_path() / ("zk-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "releases");
    Settings settings;
    settings.data_dir = dir.string();
    w->db = zk::db::Database::open("sqlite:" + (dir / "fuzz.db").string());
    zk::db::migrate(*w->db);
    w->app = std::make_unique<AppContext>(AppContext{settings, *w->db});
    register_all_routes(w->router, *w->app);
    // One restaurant with a menu and two tables, under fixed ids the corpus uses.
    zk::db::write_tx(*w->db, [](zk::db::Connection& c) {
      using zk::db::v;
      c.execute(
          "INSERT INTO restaurants (id, name, gst_percentage, last_bill_number, created_at, updated_at) "
          "VALUES ('r1', 'Fuzz Dhaba', 5, 0, 0, 0)");
      // $1 fills the id, the email and the email key alike. Only u-super gets a NULL restaurant.
      for (const char* u : {"u-super", "u-admin", "u-staff"})
        c.execute(
            "INSERT INTO users (id, restaurant_id, name, email, email_key, role, password_hash, created_at, "
            "updated_at) VALUES ($1, $2, 'Fuzz', $1, $1, $3, 'x', 0, 0)",
            {v(u), std::string(u) == "u-super" ? zk::db::kNull : v("r1"),
             v(std::string(u) == "u-super"   ? "SUPER_ADMIN"
               : std::string(u) == "u-admin" ? "ADMIN"
                                             : "STAFF")});
      c.execute(
          "INSERT INTO categories (restaurant_id, id, name, created_at, updated_at) VALUES ('r1', 'c1', 'Mains', 0, "
          "0)");
      c.execute(
          "INSERT INTO menu_items (restaurant_id, id, category_id, name, price, image, created_at, updated_at) "
          "VALUES ('r1', 'm1', 'c1', 'Dal', 100, 'x', 0, 0), ('r1', 'm2', 'c1', 'Biryani', 250, 'x', 0, 0)");
      c.execute(
          "INSERT INTO dining_tables (restaurant_id, id, number, capacity, status, created_at, updated_at) "
          "VALUES ('r1', 't1', '1', 4, 'EMPTY', 0, 0), ('r1', 't2', '2', 4, 'EMPTY', 0, 0)");
      c.execute(
          "INSERT INTO coupons (restaurant_id, id, code, discount_percentage, is_active, created_at, updated_at) "
          "VALUES ('r1', 'k1', 'TEN', 10, 1, 0, 0)");
    });
    // These ids and restaurants repeat the user rows inserted above, with nullopt for the NULL, so
    // a handler that looks its caller up finds a matching row.
    w->super = principal("u-super", "SUPER_ADMIN", std::nullopt);
    w->admin = principal("u-admin", "ADMIN", "r1");
    w->staff = principal("u-staff", "STAFF", "r1");
    return w;
  }();
  return *w;
}

// The length test keeps the subtraction from wrapping on short paths: "/password" has 9
// characters, so something must come before it, as in PATCH /users/u-staff/password.
bool spends_a_hash_or_a_file(const std::string& method, const std::string& path) {
  if (path == "/auth/login" || path == "/updater/upload") return true;
  if (method == "POST" && (path == "/users" || path == "/restaurants")) return true;
  return method == "PATCH" && path.size() > 9 && path.compare(path.size() - 9, 9, "/password") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  World& w = world();
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto eol = input.find('\n');
  // Without a newline eol is npos, so the whole input is the request line and the body stays
  // empty.
  const std::string line = input.substr(0, eol);
  ApiRequest req;
  req.body = eol == std::string::npos ? "" : input.substr(eol + 1);
  const auto space = line.find(' ');
  if (space == std::string::npos) return 0;
  req.method = line.substr(0, space);
  // Only the first space separates, so later ones stay in the target.
  std::string target = line.substr(space + 1);
  const auto q = target.find('?');
  req.path = target.substr(0, q);
  if (q != std::string::npos) {
    std::string query = target.substr(q + 1);
    size_t start = 0;
    // The bound includes size() itself: "a=1&" leaves start at 4, equal to the size, and yields
    // one last pair with an empty key.
    while (start <= query.size()) {
      auto amp = query.find('&', start);
      auto pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      auto eq = pair.find('=');
      // Splits at the first '=' only: "a=b=c" gives the value "b=c", and "a" alone gives an empty
      // value.
      req.query.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
  }
  req.client_address = "127.0.0.1";
  // A first byte of 'A' is 65, and 65 % 4 = 1 picks the ADMIN. A remainder of 3 leaves the
  // principal unset.
  switch (data[0] % 4) {
    case 0:
      req.principal = w.super;
      break;
    case 1:
      req.principal = w.admin;
      break;
    case 2:
      req.principal = w.staff;
      break;
    default:
      break;
  }
  auto match = w.router.find(req);
  // Tested after find, so that skipped routes still exercise the router, and before match.body is
  // read below, which is done only for a route that was found.
  if (!match.handler || spends_a_hash_or_a_file(req.method, req.path)) return 0;
  if (match.access == Access::signed_in && !req.principal) return 0;
  if (req.body.size() > match.body->max_body) return 0;  // the HTTP layer refuses these
  // The three exception types caught here count as ordinary refusals. Any other one leaves this
  // function, and libFuzzer reports it as a crash.
  try {
    (*match.handler)(req);
  } catch (const ApiError&) {
  } catch (const zk::db::DbError&) {
  } catch (const nlohmann::json::exception&) {
  }
  return 0;
}

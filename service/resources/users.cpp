// Sign-in routes and user accounts: staff logins derived from a prefix and the restaurant name, password changes
// that end the account's other sessions, deletion (never of oneself; an ADMIN deletes STAFF only; a restaurant
// keeps at least one ADMIN).
#include "common/text/ascii_text.h"
#include "service/auth/access.h"
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/auth/sessions.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/accounts.h"
#include "service/resources/modules.h"
#include "service/storage/short_codes.h"

namespace zk::service {

using db::v;
namespace in = input;

namespace {

using sessions::UserRow;

UserRow user_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(std::string("SELECT ") + UserRow::kColumns + " FROM users u WHERE u.id = $1", {v(id)});
  if (rows.empty()) throw not_found("User not found");
  return UserRow::from_row(rows[0]);
}

// May the caller manage this account? SUPER_ADMIN: anyone; ADMIN: accounts of its own restaurant.
void require_account_manager(const Principal& p, const UserRow& user) {
  if (p.is_super()) return;
  if (!user.restaurant_id) throw forbidden();
  access::require_manager(p, *user.restaurant_id);
}

}  // namespace

// Creates a user inside a transaction from an already hashed password; the e-mail must be free. Answers the id.
std::string create_user(db::Connection& c, const std::optional<std::string>& restaurant_id, const std::string& name,
                        const std::string& email, Role role, const std::string& password_hash,
                        std::optional<std::string> id) {
  auto key = normalize_email(email);
  if (!c.query("SELECT 1 FROM users WHERE email_key = $1", {v(key)}).empty())
    throw conflict("A user with the email " + trim_copy(email) + " already exists");
  std::string uid = id.value_or(new_uuid());
  if (!c.query("SELECT 1 FROM users WHERE id = $1", {v(uid)}).empty())
    throw conflict("duplicate: a user with this id already exists");
  auto now = now_ms();
  c.execute(
      "INSERT INTO users (id, restaurant_id, name, email, email_key, role, password_hash, created_at, updated_at) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8)",
      {v(uid), v(restaurant_id), v(name), v(trim_copy(email)), v(key), v(to_text(role)), v(password_hash), v(now)});
  return uid;
}

namespace auth_routes {

using access::Rule;
using access::Scope;

void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);

  routes.add(
      "POST", "/auth/login", {Rule::open},
      [&app](ApiRequest& req) {
        // Whatever is wrong with the credentials, the answer is the same.
        const json& body = req.body_json();
        auto text = [&](const char* key) -> std::string {
          if (!body.is_object() || !body.contains(key) || !body.at(key).is_string()) return "";
          return body.at(key).get<std::string>();
        };
        const std::string email = text("email"), password = text("password");
        if (email.empty() || password.empty() || utf8_length(email) > 320 || utf8_length(password) > kMaxPasswordChars)
          throw unauthorized("Invalid email or password");
        return ApiResponse::ok(sessions::login(app, email, password, req.client_address));
      },
      BodyRule{16 * 1024, false, {}, false, &sessions::screen_sign_in});

  routes.add("POST", "/auth/logout", {Rule::signed_in}, [&app](ApiRequest& req) {
    app.db.conn().execute("DELETE FROM sessions WHERE token_hash = $1", {v(req.caller().token_hash)});
    return ApiResponse::no_content();
  });

  routes.add("GET", "/auth/me", {Rule::signed_in}, [&app](ApiRequest& req) {
    return ApiResponse::ok(sessions::user_json(user_row(app.db.conn(), req.caller().user_id)));
  });
}

}  // namespace auth_routes

namespace users {

using access::Rule;
using access::Scope;

// Account routes decide from the account they touch (one's own, its role, its restaurant), so beyond the
// listing their rules are applied by the handlers, still before any hashing or write.
void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);

  routes.add("GET", "/users", {Rule::manager, Scope::query_or_all()}, [&app](ApiRequest& req) {
    json out = json::array();
    std::string sql = std::string("SELECT ") + UserRow::kColumns + " FROM users u ";
    db::Rows rows;
    if (req.restaurant_id.empty())  // the super-administrator, naming no restaurant
      rows = app.db.conn().query(sql + "ORDER BY u.created_at, u.id");
    else
      rows =
          app.db.conn().query(sql + "WHERE u.restaurant_id = $1 ORDER BY u.created_at, u.id", {v(req.restaurant_id)});
    for (const auto& r : rows) out.push_back(sessions::user_json(UserRow::from_row(r)));
    return ApiResponse::ok(std::move(out));
  });

  // The role asked for decides the rule: STAFF by the restaurant's managers, ADMIN and SUPER_ADMIN by the
  // super-administrator.
  routes.add("POST", "/users", {Rule::signed_in}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& p = req.caller();
    auto role_text = in::optional_text(body, "role");
    auto role = role_text ? parse_role(*role_text) : Role::staff;
    if (!role) throw bad_request("role must be STAFF, ADMIN or SUPER_ADMIN");
    std::optional<std::string> rid;
    if (role == Role::super_admin) {
      access::require_super(p);
    } else {
      rid = in::required_id(body, "restaurantId");
      access::require_manager(p, *rid);
      if (role == Role::admin) access::require_super(p);
    }
    auto name = in::required_text(body, "name", kMaxNameChars);
    auto email = in::required_text(body, "email");
    if (utf8_length(email) > 320) throw bad_request("email must be at most 320 characters");
    auto password = in::required_password(body, "password");
    auto id = in::optional_id(body, "id");
    // Hashing takes a while; it happens before the write transaction so no lock is held meanwhile.
    auto hash = hash_password(password);
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      std::string login = email;
      if (rid) {
        auto r = c.query("SELECT name, short_code FROM restaurants WHERE id = $1", {v(*rid)});
        if (r.empty()) throw not_found("Restaurant not found");
        if (role == Role::staff) {
          if (!valid_login_prefix(normalize_login_prefix(email)))
            throw bad_request("The login prefix must be 1 to 32 of a-z, 0-9, '.', '_' or '-'");
          auto code = r[0].opt_text(1);
          if (!code) code = db::claim_short_code(c, *rid, r[0].text(0));
          login = derive_staff_email(email, *code, app.settings.staff_mail_domain);
        }
      }
      // A login already taken says so only when it is this restaurant's own: another restaurant's accounts
      // are never named.
      auto holder = c.query("SELECT restaurant_id FROM users WHERE email_key = $1", {v(normalize_email(login))});
      if (!holder.empty() && holder[0].opt_text(0) != rid && !p.is_super())
        throw conflict("This login cannot be used; choose another");
      if (login.find('@') == std::string::npos) throw bad_request("email must be an e-mail address");
      auto uid = create_user(c, rid, name, login, *role, hash, id);
      out = sessions::user_json(user_row(c, uid));
    });
    return ApiResponse::created(std::move(out));
  });

  // One's own password, a managed STAFF account's (ADMIN), anyone's (SUPER_ADMIN).
  routes.add("PATCH", "/users/:id/password", {Rule::signed_in}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& p = req.caller();
    // Who may set this password is settled before the password is read and the hashing work is spent.
    auto may_set = [&p](const UserRow& user) {
      if (user.id == p.user_id) return;
      require_account_manager(p, user);
      if (p.is_admin() && user.role != Role::staff) throw forbidden("An administrator may change staff passwords only");
    };
    const auto target = user_row(app.db.conn(), req.param("id"));
    may_set(target);
    auto password = in::required_password(body, "password");
    // One's own password changes only with the current one: a session left open on a shared terminal is not
    // enough to take the account over. An administrator resetting someone else's needs none.
    if (target.id == p.user_id) {
      auto current = in::optional_raw_text(body, "currentPassword");
      if (!current || current->empty()) throw bad_request("currentPassword is required");
      auto stored = app.db.conn().query("SELECT password_hash FROM users WHERE id = $1", {v(target.id)});
      if (stored.empty()) throw not_found("User not found");
      if (utf8_length(*current) > kMaxPasswordChars || !verify_password(*current, stored[0].text(0)))
        throw bad_request("The current password is not correct");
    }
    auto hash = hash_password(password);
    db::write_tx(app.db, [&](db::Connection& c) {
      auto user = user_row(c, req.param("id"));
      bool self = user.id == p.user_id;
      may_set(user);
      c.execute("UPDATE users SET password_hash = $2, updated_at = $3 WHERE id = $1",
                {v(user.id), v(hash), v(now_ms())});
      // Every other session of the account ends; the caller keeps the one it is using.
      sessions::revoke_all(c, user.id, self ? p.token_hash : "");
    });
    return ApiResponse::ok(json{{"message", "Password updated"}});
  });

  routes.add("DELETE", "/users/:id", {Rule::signed_in}, [&app](ApiRequest& req) {
    const auto& p = req.caller();
    db::write_tx(app.db, [&](db::Connection& c) {
      auto user = user_row(c, req.param("id"));
      if (user.id == p.user_id) throw bad_request("You cannot delete your own account");
      require_account_manager(p, user);
      if (p.is_admin() && user.role != Role::staff) throw forbidden("An administrator may delete staff accounts only");
      if (user.role == Role::admin && user.restaurant_id) {
        // The restaurant row is locked first, so that two deletions cannot each take one of its last two.
        c.execute("UPDATE restaurants SET updated_at = updated_at WHERE id = $1", {v(*user.restaurant_id)});
        auto admins =
            c.query("SELECT COUNT(*) FROM users WHERE restaurant_id = $1 AND role = 'ADMIN'", {v(*user.restaurant_id)});
        if (admins[0].i64(0) <= 1) throw conflict("A restaurant keeps at least one administrator");
      }
      c.execute("DELETE FROM sessions WHERE user_id = $1", {v(user.id)});
      c.execute("DELETE FROM users WHERE id = $1", {v(user.id)});
    });
    return ApiResponse::no_content();
  });
}

}  // namespace users
}  // namespace zk::service

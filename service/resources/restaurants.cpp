// Restaurants: created with their administrator, settings in the two forms the screens send, deletion with all
// data, monthly purge of orders.
#include <algorithm>

#include "common/text/ascii_text.h"
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/auth/sessions.h"
#include "service/core/money.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/accounts.h"
#include "service/resources/modules.h"
#include "service/resources/sales_ledger.h"
#include "service/resources/views.h"
#include "service/storage/short_codes.h"

namespace zk::service::restaurants {

using db::v;
namespace in = input;

namespace {

// Looks the restaurant up and throws when it is missing, so callers never deal with an empty
// result. The write handlers also call it inside their transaction purely as an existence check,
// before they change anything.
views::RestaurantRow restaurant_row(db::Connection& c, const std::string& id) {
  auto rows =
      c.query(std::string("SELECT ") + views::RestaurantRow::kColumns + " FROM restaurants r WHERE r.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Restaurant not found");
  return views::RestaurantRow::from_row(rows[0]);
}

// The restaurant's users, administrators first.
json users_of(db::Connection& c, const std::string& rid) {
  // Starts as an array, so a restaurant without users yields [] and not null. The CASE sorts ADMIN
  // as 0 and the other roles as 1; created_at and id then settle ties, which keeps the order the
  // same from call to call.
  json out = json::array();
  for (const auto& r : c.query(std::string("SELECT ") + sessions::UserRow::kColumns +
                                   " FROM users u WHERE u.restaurant_id = $1 "
                                   "ORDER BY CASE WHEN u.role = 'ADMIN' THEN 0 ELSE 1 END, u.created_at, u.id",
                               {v(rid)}))
    out.push_back(sessions::user_json(sessions::UserRow::from_row(r)));
  return out;
}

// The GST rate from either spelling: a number or a decimal text; "" clears it (5 % then applies).
struct RateField {
  // Tells "not sent" from "sent empty": with present false an update keeps the stored rate, while
  // present true with no rate writes NULL.
  bool present = false;
  std::optional<double> rate;
};

// The first spelling found decides, even when it is null: {"gstPercentage": null,
// "gst_percentage": 5} clears the rate, and the 5 is not looked at.
RateField gst_rate_field(const json& body) {
  for (const char* key : {"gstPercentage", "gst_percentage"}) {
    if (!body.contains(key)) continue;
    const auto& value = body.at(key);
    RateField f{true, std::nullopt};
    if (value.is_null() || (value.is_string() && trim_copy(value.get<std::string>()).empty())) return f;
    // Null and blank text have already returned above, so the dereference below relies on a value
    // being read here. Both limits are allowed: 0 is a real rate and differs from a cleared one.
    f.rate = in::optional_number(body, key);
    if (*f.rate < 0 || *f.rate > 100) throw bad_request("GST percentage must be between 0 and 100");
    return f;
  }
  return {};
}

// The UPI payee: name@bank (the form UPI apps accept); null or "" clears it.
struct UpiField {
  // Has the same role as in RateField: false keeps the stored id, true without an id removes it.
  bool present = false;
  std::optional<std::string> id;
};

// Plain range comparisons do not depend on the locale, and unlike std::isalpha they are defined
// for the negative char values that bytes of non-ASCII text can have.
bool ascii_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool ascii_alnum(char ch) { return ascii_letter(ch) || (ch >= '0' && ch <= '9'); }

// ^[A-Za-z0-9._-]{2,256}@[A-Za-z][A-Za-z0-9]{1,63}$
bool valid_upi_id(const std::string& id) {
  // Splits at the first '@'. A second one lands in the bank part and fails the letter-or-digit
  // check there: "shop@ok@bank" gives the bank "ok@bank", which is refused.
  auto at = id.find('@');
  if (at == std::string::npos) return false;
  const std::string name = id.substr(0, at), bank = id.substr(at + 1);
  // The bank's 2 to 64 characters are one leading letter plus 1 to 63 more, so "ab@x" is refused.
  // This check must stay ahead of bank[0] below, which needs a non-empty bank.
  if (name.size() < 2 || name.size() > 256 || bank.size() < 2 || bank.size() > 64) return false;
  for (char ch : name)
    if (!ascii_alnum(ch) && ch != '.' && ch != '_' && ch != '-') return false;
  if (!ascii_letter(bank[0])) return false;
  for (char ch : bank)
    if (!ascii_alnum(ch)) return false;
  return true;
}

// Only null and the exact empty text clear the id. Nothing is trimmed, so a text of blanks or an
// id with a space around it is refused, and so is a value of another JSON type.
UpiField upi_field(const json& body) {
  if (!body.contains("upiId")) return {};
  const auto& value = body.at("upiId");
  if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()))
    return {true, std::nullopt};
  if (!value.is_string() || !valid_upi_id(value.get<std::string>()))
    throw bad_request("UPI ID must look like name@bank");
  return {true, value.get<std::string>()};
}

// nullopt means the key was not sent and the stored mode stays. There is no cleared state: null, a
// non-text value and an unknown name all end in the error, because each of them leaves mode empty.
std::optional<RoundingMode> rounding_field(const json& body) {
  if (!body.contains("roundingMode")) return std::nullopt;
  const auto& value = body.at("roundingMode");
  auto mode = value.is_string() ? parse_rounding_mode(value.get_ref<const std::string&>()) : std::nullopt;
  if (!mode) throw bad_request("Rounding mode must be NONE, PAISA or RUPEE");
  return mode;
}

// The restaurant's quick notes: at most 30 texts of 1 to 100 characters each, trimmed, without repeats.
std::optional<std::vector<std::string>> quick_notes_field(const json& body) {
  // nullopt leaves the stored notes alone, whereas an empty list passes every check below and
  // replaces them with no notes.
  if (!in::has(body, "quickNotes")) return std::nullopt;
  const auto& given = body.at("quickNotes");
  // The limit counts the entries as sent, before repeats are dropped: 31 entries are refused even
  // if several are equal.
  if (!given.is_array() || given.size() > 30) throw bad_request("quickNotes must be a list of at most 30 texts");
  std::vector<std::string> notes;
  for (const auto& n : given) {
    if (!n.is_string()) throw bad_request("quickNotes must be a list of at most 30 texts");
    // Trimming comes before the length check and the comparison, so " No onion " and "No onion"
    // count as one note.
    auto note = trim_copy(n.get<std::string>());
    in::check_text(note, "quickNotes", 100);
    if (note.empty()) throw bad_request("quickNotes must not hold an empty text");
    // Keeps the first of equal notes in its place, so the sender's order survives. With at most 30
    // entries a linear search is enough.
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
  }
  return notes;
}

// Reads the camel-case key first and tries the snake-case one only when that yields nothing. The
// address is recognised by its key and is the one field read as multi-line text. The result is
// trimmed, so a text that was found may be empty, while nullopt means that none was found.
std::optional<std::string> text_field(const json& body, const char* camel, const char* snake = nullptr) {
  const bool multi_line = std::string(camel) == "address";
  auto read = [&](const char* key) {
    return multi_line ? in::optional_multiline_text(body, key, 500) : in::optional_text(body, key, 500);
  };
  auto t = read(camel);
  if (!t && snake) t = read(snake);
  if (t) return trim_copy(*t);
  return std::nullopt;
}

}  // namespace

using access::Rule;
using access::Scope;

// The handlers keep a reference to app, so it must outlive the router. Creating and updating check
// the request's fields before the write transaction opens; checks that need stored rows run inside
// it.
void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);

  routes.add("GET", "/restaurants", {Rule::super}, [&app](ApiRequest&) {
    json out = json::array();
    // One transaction spans the list and the user query made for each restaurant in it.
    db::read_tx(app.db, [&](db::Connection& c) {
      for (const auto& row : c.query(std::string("SELECT ") + views::RestaurantRow::kColumns +
                                     " FROM restaurants r ORDER BY r.created_at, r.id")) {
        auto r = views::RestaurantRow::from_row(row);
        json j = views::restaurant_json(r);
        j["users"] = users_of(c, r.id);
        out.push_back(std::move(j));
      }
    });
    return ApiResponse::ok(std::move(out));
  });

  routes.add("POST", "/restaurants", {Rule::super}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    // A client may bring its own id; sending the same request again then meets the duplicate check
    // below and does not create a second restaurant.
    auto id = in::optional_id(body, "id").value_or(new_uuid());
    auto name = in::required_text(body, "name", kMaxNameChars);
    auto address = text_field(body, "address").value_or("");
    auto phone = text_field(body, "phone").value_or("");
    auto gst_number = text_field(body, "gstNumber", "gst_number").value_or("");
    auto rate = gst_rate_field(body);
    auto admin_email = in::required_text(body, "adminEmail");
    // A coarse check only: there must be an '@' somewhere, and the length is counted in
    // characters, not bytes.
    if (admin_email.find('@') == std::string::npos || utf8_length(admin_email) > 320)
      throw bad_request("adminEmail must be an e-mail address");
    auto password = in::required_password(body, "adminPassword");
    auto admin_name = trim_copy(in::optional_text(body, "adminName", kMaxNameChars).value_or(""));
    if (admin_name.empty()) admin_name = "Owner";
    // Hashing a password is slow by design, so it is done before the transaction opens and does
    // not prolong the write.
    auto hash = hash_password(password);
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      // Looked up in the transaction that inserts, so a taken id gives a readable conflict and not
      // a database error.
      if (!c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(id)}).empty())
        throw conflict("duplicate: a restaurant with this id already exists");
      auto now = now_ms();
      c.execute(
          // New restaurants round each GST half to the paisa so the printed halves add up to the tax; those made
          // before keep the mode they have.
          "INSERT INTO restaurants (id, name, address, phone, gst_number, gst_percentage, last_bill_number, "
          "rounding_mode, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, 0, 'PAISA', $7, $7)",
          {v(id), v(name), v(address), v(phone), v(gst_number), v(rate.rate), v(now)});
      // The restaurant row has to exist before its short code and its administrator are added. All
      // three steps share the transaction, so if the user cannot be created, no restaurant without
      // an administrator is left behind.
      db::claim_short_code(c, id, name);
      create_user(c, id, admin_name, admin_email, Role::admin, hash);
      // Read back from the database, so the answer shows what was stored, including columns the
      // request did not set.
      out = views::restaurant_json(restaurant_row(c, id));
      out["users"] = users_of(c, id);
    });
    return ApiResponse::created(std::move(out));
  });

  routes.add("GET", "/restaurants/:id", {Rule::member, Scope::path()}, [&app](ApiRequest& req) {
    return ApiResponse::ok(views::restaurant_json(restaurant_row(app.db.conn(), req.param("id"))));
  });

  // A partial update: each parser reports whether its field was sent, and the fields left out are
  // filled from the stored row inside the transaction.
  routes.add("PATCH", "/restaurants/:id/settings", {Rule::manager, Scope::path()}, [&app](ApiRequest& req) {
    const auto& p = req.caller();
    const std::string rid = req.restaurant_id;
    const auto& body = in::object_body(req);
    auto name = text_field(body, "name");
    // text_field has already trimmed the name. Leaving it out is fine, but a blank one is refused
    // because it would wipe the stored name.
    if (name && is_blank(*name)) throw bad_request("name must not be empty");
    // text_field allows up to 500 characters, so the limit for names needs a check of its own.
    if (name) in::check_text(*name, "name", kMaxNameChars);
    auto address = text_field(body, "address");
    auto phone = text_field(body, "phone");
    auto gst_number = text_field(body, "gstNumber", "gst_number");
    auto rate = gst_rate_field(body);
    auto upi = upi_field(body);
    auto rounding = rounding_field(body);
    auto staff_may_void = in::optional_bool(body, "staffMayVoid");
    auto quick_notes = quick_notes_field(body);
    auto admin_email = text_field(body, "email");
    if (admin_email && (admin_email->find('@') == std::string::npos || utf8_length(*admin_email) > 320))
      throw bad_request("email must be an e-mail address");
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      // Read in the same transaction as the update below, because the fields not sent are written
      // back from this row.
      auto row = restaurant_row(c, rid);
      // Renaming and changing the administrator's login belong to the super-administrator.
      if (!p.is_super() && ((name && *name != row.name) || admin_email))
        throw forbidden("Only the super-administrator may change the restaurant name or administrator e-mail");
      auto now = now_ms();
      // Every column is written each time. value_or serves the fields that cannot be cleared to
      // NULL; the rate and the UPI id need their present flags, since an empty optional may be a
      // wanted NULL. {"upiId": ""} stores NULL, while a body without upiId writes row.upi_id back.
      c.execute(
          "UPDATE restaurants SET name = $2, address = $3, phone = $4, gst_number = $5, gst_percentage = $6, "
          "updated_at = $7, upi_id = $8, rounding_mode = $9, staff_may_void = $10, quick_notes = $11 WHERE id = $1",
          {v(rid), v(name.value_or(row.name)), v(address.value_or(row.address)), v(phone.value_or(row.phone)),
           v(gst_number.value_or(row.gst_number)), rate.present ? v(rate.rate) : v(row.gst_percentage), v(now),
           upi.present ? v(upi.id) : v(row.upi_id), v(rounding_mode_name(rounding.value_or(row.rounding_mode))),
           v(static_cast<std::int64_t>(staff_may_void.value_or(row.staff_may_void))),
           v(json(quick_notes.value_or(row.quick_notes)).dump())});
      if (admin_email) {
        // When there are several administrators, the oldest one is changed, with the id breaking
        // ties. It is the same user that users_of lists first.
        auto admins = c.query(
            "SELECT id, email_key FROM users WHERE restaurant_id = $1 AND role = 'ADMIN' ORDER BY created_at, id",
            {v(rid)});
        if (admins.empty()) throw not_found("This restaurant has no administrator");
        auto key = normalize_email(*admin_email);
        // Compares normalized addresses. Without this test, sending the address already in use
        // would find the administrator's own row below and report a conflict.
        if (key != admins[0].text(1)) {
          // Searches the users of all restaurants, not just this one, so an address taken anywhere
          // is refused.
          if (!c.query("SELECT 1 FROM users WHERE email_key = $1", {v(key)}).empty())
            throw conflict("A user with the email " + *admin_email + " already exists");
          c.execute("UPDATE users SET email = $2, email_key = $3, updated_at = $4 WHERE id = $1",
                    {v(admins[0].text(0)), v(*admin_email), v(key), v(now)});
        }
      }
      out = views::restaurant_json(restaurant_row(c, rid));
    });
    return ApiResponse::ok(std::move(out));
  });

  routes.add("DELETE", "/restaurants/:id", {Rule::super}, [&app](ApiRequest& req) {
    db::write_tx(app.db, [&](db::Connection& c) {
      // Called for its not-found error: the DELETE alone would quietly match no row for an unknown
      // id.
      restaurant_row(c, req.param("id"));
      c.execute("DELETE FROM restaurants WHERE id = $1", {v(req.param("id"))});
    });
    return ApiResponse::no_content();
  });

  // Purges one calendar month of the current local year, by default the current month. Orders,
  // tables and sales ledger change in one transaction, so they cannot disagree afterwards.
  routes.add("DELETE", "/restaurants/:id/monthly-data", {Rule::super}, [&app](ApiRequest& req) {
    const int offset = app.settings.utc_offset_minutes;
    // The month is taken from the local date, not the UTC one. With an offset of 330 minutes,
    // 20:00 UTC on 31 January is already 01:30 on 1 February, so the default month is February.
    const std::int64_t today = local_day(now_ms(), offset);
    const CivilDate now_date = civil_from_days(today);
    unsigned month = now_date.month;
    if (auto m = in::optional_query(req, "month")) {
      auto parsed = month_from_abbrev(*m);
      if (!parsed) throw bad_request("month must be one of Jan to Dec");
      month = *parsed;
    }
    const std::int64_t first_day = days_from_civil({now_date.year, month, 1});
    // The last day is inclusive: a month of 30 days ends at first_day + 29.
    const std::int64_t last_day = first_day + days_in_month(now_date.year, month) - 1;
    // The time range is half-open. It ends where the day after the last one starts, so an order
    // from the month's final millisecond is still included.
    const std::int64_t from = local_day_start(first_day, offset), to = local_day_start(last_day + 1, offset);
    std::int64_t deleted = 0;
    db::write_tx(app.db, [&](db::Connection& c) {
      const std::string rid = req.param("id");
      restaurant_row(c, rid);
      // Tables whose open order goes with the month are freed.
      c.execute(
          "UPDATE dining_tables SET status = 'EMPTY', current_order_id = NULL, updated_at = $4 "
          "WHERE restaurant_id = $1 AND current_order_id IN (SELECT id FROM orders WHERE restaurant_id = $1 "
          "AND created_at >= $2 AND created_at < $3)",
          {v(rid), v(from), v(to), v(now_ms())});
      // Must follow the update of the tables, whose subquery finds the orders by these same bounds
      // and would match nothing once they are gone.
      deleted = c.execute("DELETE FROM orders WHERE restaurant_id = $1 AND created_at >= $2 AND created_at < $3",
                          {v(rid), v(from), v(to)});
      // The month covers whole local days, so their ledger rows can be dropped outright, without
      // taking back each order one by one.
      ledger::forget_days(c, rid, first_day, last_day);
    });
    return ApiResponse::ok(json{{"deleted", deleted},
                                {"month", month_abbrev(month)},
                                {"year", now_date.year},
                                {"message", std::string(month_abbrev(month)) + " order data purged"}});
  });
}

}  // namespace zk::service::restaurants

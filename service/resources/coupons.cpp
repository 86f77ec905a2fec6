// Coupons: codes trimmed and upper-cased, unique per restaurant, 0 < discount <= 100 with two decimals at most.
// A deleted coupon is kept in coupon_history with the time it was current.
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/modules.h"
#include "service/resources/views.h"

namespace zk::service::coupons {

using db::v;
namespace in = input;

namespace {

using views::CouponRow;

// Callers append their own WHERE clause, hence the trailing space, and use the alias k. Rows go to
// CouponRow::from_row, so the columns must stay the ones it reads.
std::string coupon_select() { return std::string("SELECT ") + CouponRow::kColumns + " FROM coupons k "; }

}  // namespace

using access::Rule;
using access::Scope;

void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);

  routes.add("GET", "/coupons", {Rule::member, Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    json out = json::array();
    for (const auto& r :
         app.db.conn().query(coupon_select() + "WHERE k.restaurant_id = $1 ORDER BY k.created_at DESC, k.id", {v(rid)}))
      out.push_back(views::coupon_json(CouponRow::from_row(r)));
    return ApiResponse::ok(std::move(out));
  });

  routes.add("GET", "/coupons/validate", {Rule::member, Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    // The query compares codes exactly, so the input gets the same normalisation as the stored
    // codes: save10 finds SAVE10. An inactive coupon answers the same 404 as an unknown one.
    auto code = normalize_coupon_code(in::optional_query(req, "code").value_or(""));
    if (code.empty()) throw bad_request("code is required");
    auto rows = app.db.conn().query(coupon_select() + "WHERE k.restaurant_id = $1 AND k.code = $2 AND k.is_active = 1",
                                    {v(rid), v(code)});
    if (rows.empty()) throw not_found("Invalid or inactive coupon code");
    return ApiResponse::ok(views::coupon_json(CouponRow::from_row(rows[0])));
  });

  routes.add("POST", "/coupons", {Rule::manager, Scope::body()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& rid = req.restaurant_id;
    // The client may choose the id, which is why the transaction below has to check that it is not
    // in use.
    auto id = in::optional_id(body, "id").value_or(new_uuid());
    auto code = normalize_coupon_code(in::optional_text(body, "code").value_or(""));
    if (is_blank(code)) throw bad_request("Coupon code is required");
    if (utf8_length(code) > 64) throw bad_request("Coupon code must be at most 64 characters");
    auto pct = in::optional_number(body, "discountPercentage");
    // The range is tested in negated form, so a NaN would be refused too. 100 and 12.34 pass; 0
    // and 100.01 fail the range, and 12.345 has too many decimals.
    if (!pct || !(*pct > 0 && *pct <= 100) || !is_whole_paise(*pct))
      throw bad_request("Discount must be a percentage above 0 and at most 100, with at most two decimals");
    auto active = in::optional_bool(body, "isActive").value_or(true);
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      if (c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) throw not_found("Restaurant not found");
      // The checks share the insert's write transaction and turn duplicates into readable 409
      // answers. The id is looked up across all restaurants, the code within this one, so two
      // restaurants can use the same code.
      if (!c.query("SELECT 1 FROM coupons WHERE id = $1", {v(id)}).empty())
        throw conflict("duplicate: a coupon with this id already exists");
      if (!c.query("SELECT 1 FROM coupons WHERE restaurant_id = $1 AND code = $2", {v(rid), v(code)}).empty())
        throw conflict("Coupon code " + code + " already exists");
      auto now = now_ms();
      c.execute(
          "INSERT INTO coupons (restaurant_id, id, code, discount_percentage, is_active, created_at, updated_at) "
          "VALUES ($1, $2, $3, $4, $5, $6, $6)",
          {v(rid), v(id), v(code), v(*pct), v(active), v(now)});
      // Reads the stored row back, so the answer is built the same way as in GET /coupons. The id
      // alone is enough, since the check above covered the whole table.
      out = views::coupon_json(CouponRow::from_row(c.query(coupon_select() + "WHERE k.id = $1", {v(id)})[0]));
    });
    return ApiResponse::created(std::move(out));
  });

  routes.add("DELETE", "/coupons/:id", {Rule::manager, Scope::record("coupons", "Coupon not found")},
             [&app](ApiRequest& req) {
               // The copy must come before the delete, because it reads the row that the delete
               // removes. One transaction holds both, so a failure leaves the coupon in place
               // without a history row. An inactive coupon does not match the copy's condition and
               // goes without history.
               db::write_tx(app.db, [&](db::Connection& c) {
                 // Kept as history: orders taken on a terminal while it was current still get it.
                 c.execute(
                     "INSERT INTO coupon_history (restaurant_id, code, discount_percentage, since, until) "
                     "SELECT restaurant_id, code, discount_percentage, created_at, $3 FROM coupons "
                     "WHERE restaurant_id = $1 AND id = $2 AND is_active = 1",
                     {v(req.restaurant_id), v(req.param("id")), v(now_ms())});
                 c.execute("DELETE FROM coupons WHERE restaurant_id = $1 AND id = $2",
                           {v(req.restaurant_id), v(req.param("id"))});
               });
               return ApiResponse::no_content();
             });
}

}  // namespace zk::service::coupons

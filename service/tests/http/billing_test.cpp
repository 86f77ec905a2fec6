// Bills in exact paise: the restaurant's UPI payee and rounding mode, orders priced in that mode (NONE keeps
// today's figures), and the day-end report over orders placed through the API.
#include "service/core/time_util.h"
#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

using service::kMsPerDay;
using service::local_day;
using service::local_day_start;

// 5 * 60 + 30 minutes. The test works out day boundaries with this value while the service uses
// its own offset, so the two must change together or the moved orders fall on other days.
constexpr int kOffset = 330;  // the service's --utc-offset below

struct BillingTag {
  static std::vector<std::string> args() { return {"--utc-offset", "+05:30"}; }
};
using Billing = SharedServiceTest<BillingTag>;

// The price travels in the request, so callers repeat the figure the menu item was created with,
// such as 120 for the paneer.
json line(const std::string& item, int quantity, double price) {
  return {{"menuItemId", item}, {"quantity", quantity}, {"price", price}};
}

// `table` is an unchecked index into the venue's tables. Without a coupon the request still
// carries couponCode, as an explicit null.
json order_body(const Venue& v, size_t table, json items, json coupon = nullptr) {
  return {{"restaurantId", v.id}, {"tableId", v.table_ids[table]}, {"items", std::move(items)}, {"couponCode", coupon}};
}

// A gtest ASSERT needs a void function, so this helper, which returns a value, uses EXPECT. If the
// answer has no id it returns "" and the test goes on to its next step.
std::string add_item(const Venue& v, const std::string& category_id, const std::string& name, double price) {
  auto m = v.admin.post(
      "/menu-items",
      {{"name", name}, {"price", price}, {"categoryId", category_id}, {"image", "🍛"}, {"restaurantId", v.id}});
  EXPECT_EQ(m.status, 201) << m.raw;
  return m.body.value("id", "");
}

std::string add_category(const Venue& v, const std::string& name) {
  auto c = v.admin.post("/categories", {{"name", name}, {"restaurantId", v.id}});
  EXPECT_EQ(c.status, 201) << c.raw;
  return c.body.value("id", "");
}

// Affects only orders priced after it; those already placed keep their figures. An ASSERT failing
// here leaves this helper, not the test that called it.
void set_mode(const Venue& v, const char* mode) {
  auto r = v.admin.patch("/restaurants/" + v.id + "/settings", {{"roundingMode", mode}});
  ASSERT_EQ(r.status, 200) << r.raw;
  ASSERT_EQ(r.body["roundingMode"], mode);
}

TEST_F(Billing, UpiIdAndRoundingModeSettings) {
  auto v = make_venue(super(), "Settings Sagar");
  const std::string path = "/restaurants/" + v.id + "/settings";
  auto fresh = v.admin.get("/restaurants/" + v.id);
  ASSERT_EQ(fresh.status, 200) << fresh.raw;
  EXPECT_EQ(fresh.body["upiId"], nullptr);
  EXPECT_EQ(fresh.body["roundingMode"], "PAISA");  // new restaurants round to the paisa

  const std::string upi_message = "UPI ID must look like name@bank";
  const std::string mode_message = "Rounding mode must be NONE, PAISA or RUPEE";
  // The expected values are json rather than strings so that a cleared upiId can be written as
  // null. `message` is compared only for rows that expect 400.
  struct Case {
    json body;
    int status;
    json upi;   // expected upiId after the call
    json mode;  // expected roundingMode after the call
    std::string message;
  };
  // The longest accepted ID: 256 characters before the @ and 64 after it. Two refused rows below
  // add one character to either side, making 257 and 65.
  const std::string long_name(256, 'a'), long_bank = "b" + std::string(63, '1');
  // Rows run in order against one restaurant, and each expects the state left by the rows before
  // it. The refused rows therefore repeat the long ID and RUPEE set earlier, and adding or moving
  // an accepted row changes what later rows must expect.
  const std::vector<Case> cases = {
      {{{"upiId", "sagar.pos@okaxis"}}, 200, "sagar.pos@okaxis", "PAISA", ""},
      {{{"roundingMode", "NONE"}}, 200, "sagar.pos@okaxis", "NONE", ""},  // one field leaves the other
      {{{"upiId", "A_b-9.x@ybl"}, {"roundingMode", "RUPEE"}}, 200, "A_b-9.x@ybl", "RUPEE", ""},
      {{{"upiId", long_name + "@" + long_bank}}, 200, long_name + "@" + long_bank, "RUPEE", ""},
      {{{"upiId", long_name + "a@okaxis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "ab@" + long_bank + "1"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "a@okaxis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "ab@o"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "ab@1bank"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "a b@okaxis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "ab@ok@axis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", " ab@okaxis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "ab@ok-axis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", "abokaxis"}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      {{{"upiId", 42}}, 400, long_name + "@" + long_bank, "RUPEE", upi_message},
      // A refused field changes nothing else in the same request.
      {{{"upiId", "ok@okaxis"}, {"roundingMode", "paisa"}}, 400, long_name + "@" + long_bank, "RUPEE", mode_message},
      {{{"roundingMode", ""}}, 400, long_name + "@" + long_bank, "RUPEE", mode_message},
      {{{"roundingMode", "HALF"}}, 400, long_name + "@" + long_bank, "RUPEE", mode_message},
      {{{"roundingMode", 1}}, 400, long_name + "@" + long_bank, "RUPEE", mode_message},
      {{{"roundingMode", nullptr}}, 400, long_name + "@" + long_bank, "RUPEE", mode_message},
      {{{"upiId", ""}}, 200, nullptr, "RUPEE", ""},
      {{{"upiId", "x1@paytm"}}, 200, "x1@paytm", "RUPEE", ""},
      {{{"upiId", nullptr}, {"roundingMode", "NONE"}}, 200, nullptr, "NONE", ""},
  };
  for (const auto& c : cases) {
    auto r = v.admin.patch(path, c.body);
    // Fatal, because a row with the wrong status leaves a state that would make the following rows
    // fail for no reason of their own.
    ASSERT_EQ(r.status, c.status) << c.body.dump() << " " << r.raw;
    if (c.status == 400) {
      EXPECT_EQ(r.body["message"], c.message) << c.body.dump();
    }
    // Read back with a separate request, so the check is on what was stored and not on what the
    // PATCH answered. It also shows that staff can see the settings they may not change.
    auto now = v.staff.get("/restaurants/" + v.id);
    EXPECT_EQ(now.body["upiId"], c.upi) << c.body.dump();
    EXPECT_EQ(now.body["roundingMode"], c.mode) << c.body.dump();
  }
  // Set by the restaurant's administrator (or the super-administrator), not by its staff.
  EXPECT_EQ(v.staff.patch(path, {{"roundingMode", "PAISA"}}).status, 403);
  auto by_super = super().patch(path, {{"roundingMode", "PAISA"}, {"upiId", "root@okhdfc"}});
  ASSERT_EQ(by_super.status, 200) << by_super.raw;
  EXPECT_EQ(by_super.body["upiId"], "root@okhdfc");
  // Listed with the other restaurant fields.
  for (const auto& r : super().get("/restaurants").body) {
    if (r["id"] == v.id) {
      EXPECT_EQ(r["roundingMode"], "PAISA");
    }
  }
}

TEST_F(Billing, OrdersArePricedInTheRestaurantsModeOnCreateAndUpdate) {
  auto v = make_venue(super(), "Mode Mahal", 5.0);
  // The cart comes to 2 * 120 + 85.5 = 325.5. Its 5% tax is 16.275, which has half a paisa to
  // round, so the three modes give three different bills.
  const auto paneer = add_item(v, v.category_id, "Paneer", 120), lassi = add_item(v, v.category_id, "Lassi", 85.5);
  const json cart = {line(paneer, 2, 120), line(lassi, 1, 85.5)};
  struct Expect {
    const char* mode;
    double total, tax, cgst, round_off, final_amount;
  };
  // NONE: today's unrounded arithmetic, to the last bit.
  const double none_tax = 5.0 / 100.0 * 325.5;
  // PAISA rounds each half of the tax, 8.1375, to 8.14, which gives 16.28 and a bill of 341.78.
  // RUPEE takes that bill to 342 and reports the 0.22 added as round-off. NONE keeps 16.275 and
  // 341.775.
  const std::vector<Expect> cases = {
      {"NONE", 325.5, none_tax, none_tax / 2, 0, 325.5 + none_tax},
      {"PAISA", 325.5, 16.28, 8.14, 0, 341.78},
      {"RUPEE", 325.5, 16.28, 8.14, 0.22, 342.00},
  };
  // Run on the answer to placing, on the stored order and on the answer to payment, so a figure
  // lost or repriced at one of those steps shows up. The final amount is sent under two spellings,
  // and both must agree.
  auto check = [](const json& o, const Expect& e) {
    EXPECT_DOUBLE_EQ(o["totalAmount"].get<double>(), e.total) << e.mode;
    EXPECT_DOUBLE_EQ(o["discountAmount"].get<double>(), 0) << e.mode;
    EXPECT_DOUBLE_EQ(o["taxAmount"].get<double>(), e.tax) << e.mode;
    EXPECT_DOUBLE_EQ(o["cgstAmount"].get<double>(), e.cgst) << e.mode;
    EXPECT_DOUBLE_EQ(o["sgstAmount"].get<double>(), e.cgst) << e.mode;
    EXPECT_DOUBLE_EQ(o["roundOffAmount"].get<double>(), e.round_off) << e.mode;
    EXPECT_DOUBLE_EQ(o["finalAmount"].get<double>(), e.final_amount) << e.mode;
    EXPECT_DOUBLE_EQ(o["final_amount"].get<double>(), e.final_amount) << e.mode;
  };
  for (const auto& e : cases) {
    // Each pass pays its order before the next one starts. An order left open on table 0 would be
    // replaced by the next POST, which then answers 200 instead of 201.
    set_mode(v, e.mode);
    auto placed = v.staff.post("/orders", order_body(v, 0, cart));
    ASSERT_EQ(placed.status, 201) << placed.raw;
    check(placed.body, e);
    const std::string id = placed.body["id"];
    check(v.staff.get("/orders/" + id).body, e);
    auto paid = v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CASH"}});
    ASSERT_EQ(paid.status, 200) << paid.raw;
    check(paid.body, e);
  }
  // Figures are exact two-decimal amounts in the JSON text itself.
  set_mode(v, "RUPEE");
  // Left unpaid on table 1 so that the next POST to that table updates it. The raw text is
  // searched because a parsed comparison would also accept a value with a stray binary tail, such
  // as 0.2200000000000001.
  auto placed = v.staff.post("/orders", order_body(v, 1, cart));
  EXPECT_NE(placed.raw.find("\"finalAmount\":342"), std::string::npos) << placed.raw;
  EXPECT_NE(placed.raw.find("\"roundOffAmount\":0.22"), std::string::npos) << placed.raw;
  // An update is priced in the mode of that moment: the open order is replaced after a switch to PAISA.
  set_mode(v, "PAISA");
  // The items are the same as before, so only the mode can move the bill from 342 back to 341.78
  // and the round-off from 0.22 to 0.
  auto replaced = v.staff.post("/orders", order_body(v, 1, {line(paneer, 2, 120), line(lassi, 1, 85.5)}));
  ASSERT_EQ(replaced.status, 200) << replaced.raw;
  EXPECT_EQ(replaced.body["id"], placed.body["id"]);
  check(replaced.body, cases[1]);
}

// The day D before today (local time, +05:30): orders placed through the API, then moved to chosen instants
// around D's two midnights through the database (the API places orders at the present moment only).
TEST_F(Billing, DayEndReportOfABusinessDay) {
  auto v = make_venue(super(), "Day End Dhaba", 5.0);
  // Two categories besides the venue's own Mains give the report three groups to total.
  const auto paneer = add_item(v, add_category(v, "Starters"), "Paneer Tikka", 120);
  const auto lassi = add_item(v, add_category(v, "Drinks"), "Lassi", 85.5);
  const auto& dal = v.item_ids[0];      // Mains, 100
  const auto& biryani = v.item_ids[1];  // Mains, 250
  // Created as TEN and redeemed below as "ten", so the match must ignore case.
  ASSERT_EQ(v.admin.post("/coupons", {{"code", "TEN"}, {"discountPercentage", 10}, {"restaurantId", v.id}}).status,
            201);

  // Places an order and pays it at once, which frees table 0 for the next call. Bill numbers
  // follow the order of these calls, and the report's first and last bill depend on it.
  auto pay = [&](const json& body, const char* method) {
    auto placed = v.staff.post("/orders", body);
    EXPECT_EQ(placed.status, 201) << placed.raw;
    const std::string id = placed.body.value("id", "");
    auto paid = v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", method}});
    EXPECT_EQ(paid.status, 200) << paid.raw;
    return id;
  };
  set_mode(v, "PAISA");
  const auto before = pay(order_body(v, 0, {line(lassi, 1, 85.5)}), "CARD");  // bill 1: the day before D
  set_mode(v, "RUPEE");
  const auto first = pay(order_body(v, 0, {line(paneer, 2, 120), line(lassi, 1, 85.5)}), "CASH");  // 342.00
  set_mode(v, "PAISA");
  // 350 less 10% is 315, and each tax half is 7.875, rounded to 7.88. The tax is thus 15.76 and
  // not 15.75, which tells rounding the halves apart from rounding the whole.
  const auto coupon = pay(order_body(v, 0, {line(biryani, 1, 250), line(dal, 1, 100)}, "ten"), "UPI");  // 330.76
  const auto last = pay(order_body(v, 0, {line(dal, 1, 100)}), "CASH");                                 // 105.00
  const auto after = pay(order_body(v, 0, {line(biryani, 1, 250)}), "CASH");                            // bill 5: today
  // Uses table 1 and is never paid, so that D has an open order to count.
  auto open = v.staff.post("/orders", order_body(v, 1, {line(dal, 1, 100)}));  // bill 6, still open
  ASSERT_EQ(open.status, 201) << open.raw;

  // D is yesterday, so all of it has passed, and its end is the start of today, where bill 5 is
  // put.
  const std::int64_t today = local_day(service::now_ms(), kOffset), d = today - 1;
  const std::int64_t d_start = local_day_start(d, kOffset), d_end = local_day_start(d + 1, kOffset);
  {
    auto db = db::Database::open(service().db_url());
    // The day includes its first millisecond and excludes the first one of the next day. One order
    // sits on each side of both midnights, 1 ms apart from the boundary or exactly on it; the
    // other two are at local noon and 15:00.
    const std::vector<std::pair<std::string, std::int64_t>> moves = {
        {before, d_start - 1}, {first, d_start}, {coupon, d_start + 12 * 3600000LL},
        {last, d_end - 1},     {after, d_end},   {open.body["id"], d_start + 15 * 3600000LL}};
    db::write_tx(*db, [&](db::Connection& c) {
      for (const auto& [id, at] : moves)
        c.execute("UPDATE orders SET created_at = $2 WHERE id = $1", {db::v(id), db::v(at)});
    });
  }
  const std::string date = service::format_date(service::civil_from_days(d));
  auto r = v.admin.get("/analytics/day-end?date=" + date);
  ASSERT_EQ(r.status, 200) << r.raw;
  const json& b = r.body;
  EXPECT_EQ(b["date"], date);
  // Only completed orders set the bill range. Bill 6 also lies on D, but it is open and must not
  // stretch the range to 6.
  EXPECT_EQ(b["firstBillNumber"], 2);
  EXPECT_EQ(b["lastBillNumber"], 4);
  EXPECT_EQ(b["completedOrders"], 3);
  EXPECT_EQ(b["openOrders"], 1);
  // Sums of the three bills' own rounded figures: each half is 8.14 + 7.88 + 2.50 = 18.52, where
  // 2.5% of the day's 740.50 would round to 18.51. Net is 342 + 330.76 + 105 = 777.76, which
  // equals taxable + tax + round-off.
  const std::vector<std::pair<const char*, double>> sums = {
      {"grossAmount", 775.50}, {"discountAmount", 35.00}, {"taxableAmount", 740.50}, {"cgstAmount", 18.52},
      {"sgstAmount", 18.52},   {"taxAmount", 37.04},      {"roundOffAmount", 0.22},  {"netAmount", 777.76}};
  for (const auto& [key, want] : sums) EXPECT_DOUBLE_EQ(b[key].get<double>(), want) << key << " " << r.raw;
  // Cash is 342 + 105. The amounts are what was paid, so they add up to the net amount. Array
  // comparison also fixes the order of the entries.
  EXPECT_EQ(b["byPaymentMethod"], json::parse(R"([{"method":"CASH","count":2,"amount":447.0},
                                                  {"method":"UPI","count":1,"amount":330.76}])"))
      << r.raw;
  // Amounts here are before discount and tax, and add up to the gross 775.50. Mains is one biryani
  // and two dals; the dal on the open order is left out.
  EXPECT_EQ(b["byCategory"], json::parse(R"([{"category":"Mains","quantity":3,"amount":450.0},
                                             {"category":"Starters","quantity":2,"amount":240.0},
                                             {"category":"Drinks","quantity":1,"amount":85.5}])"))
      << r.raw;
  // The day is local but this stamp is in UTC. A minute's tolerance covers the time between the
  // report and the check.
  auto generated = service::parse_iso(b["generatedAt"].get<std::string>());
  ASSERT_TRUE(generated.has_value()) << r.raw;
  EXPECT_LE(std::llabs(*generated - service::now_ms()), 60000);
  EXPECT_EQ(b["generatedAt"].get<std::string>().back(), 'Z');

  // The same day for the staff and for the super-administrator naming the restaurant.
  auto staff = v.staff.get("/analytics/day-end?date=" + date);
  ASSERT_EQ(staff.status, 200) << staff.raw;
  EXPECT_EQ(staff.body["netAmount"], b["netAmount"]);
  auto by_super = super().get("/analytics/day-end?date=" + date + "&restaurantId=" + v.id);
  ASSERT_EQ(by_super.status, 200) << by_super.raw;
  EXPECT_EQ(by_super.body["byCategory"], b["byCategory"]);

  // Today (no date): the order just after D's end; the day before D: the order just before its start.
  auto now = v.admin.get("/analytics/day-end");
  ASSERT_EQ(now.status, 200) << now.raw;
  EXPECT_EQ(now.body["date"], service::format_date(service::civil_from_days(today)));
  EXPECT_EQ(now.body["completedOrders"], 1);
  EXPECT_EQ(now.body["firstBillNumber"], 5);
  EXPECT_EQ(now.body["openOrders"], 0);
  EXPECT_DOUBLE_EQ(now.body["netAmount"].get<double>(), 262.5);
  // Bill 1, one millisecond before D: 85.5 plus two halves of 2.1375, each rounded to 2.14.
  auto earlier = v.admin.get("/analytics/day-end?date=" + service::format_date(service::civil_from_days(d - 1)));
  ASSERT_EQ(earlier.status, 200) << earlier.raw;
  EXPECT_EQ(earlier.body["byPaymentMethod"], json::parse(R"([{"method":"CARD","count":1,"amount":89.78}])"));
  // A quiet day.
  auto quiet = v.admin.get("/analytics/day-end?date=2001-01-01");
  ASSERT_EQ(quiet.status, 200) << quiet.raw;
  EXPECT_EQ(quiet.body["firstBillNumber"], nullptr);
  EXPECT_EQ(quiet.body["lastBillNumber"], nullptr);
  EXPECT_EQ(quiet.body["completedOrders"], 0);
  EXPECT_DOUBLE_EQ(quiet.body["netAmount"].get<double>(), 0);
  EXPECT_EQ(quiet.body["byPaymentMethod"], json::array());
  EXPECT_EQ(quiet.body["byCategory"], json::array());
}

TEST_F(Billing, DayEndAccessAndDates) {
  auto v = make_venue(super(), "Access Adda");
  auto other = make_venue(super(), "Other Ooty");
  // Staff and administrators may name only their own restaurant. The unknown ID is tried as the
  // super-administrator, who is not tied to one and so gets 404 rather than 403.
  EXPECT_EQ(other.staff.get("/analytics/day-end?restaurantId=" + v.id).status, 403);
  EXPECT_EQ(other.admin.get("/analytics/day-end?restaurantId=" + v.id).status, 403);
  EXPECT_EQ(v.admin.get("/analytics/day-end?restaurantId=" + v.id).status, 200);
  EXPECT_EQ(anon().get("/analytics/day-end").status, 401);
  EXPECT_EQ(anon().get("/analytics/day-end?restaurantId=" + v.id).status, 401);
  EXPECT_EQ(super().get("/analytics/day-end?restaurantId=no-such-restaurant").status, 404);
  // February 30 has the right shape, so the calendar must be checked as well as the format.
  // Unpadded numbers and a full timestamp are refused too.
  for (const char* bad :
       {"2026-13-01", "2026-02-30", "16-12-2026", "2026-1-5", "yesterday", "2026-12-16T00:00:00Z", "%27%3B--"}) {
    auto r = v.staff.get(std::string("/analytics/day-end?date=") + bad);
    EXPECT_EQ(r.status, 400) << bad << " " << r.raw;
    EXPECT_EQ(r.body["message"], "Invalid date") << bad;
  }
}

// Orders priced before the GST halves were stored read as half the tax each, with no round-off.
TEST(BillingUpgrade, OrdersKeptFromBeforeShowHalfTheTaxEach) {
  // Runs its own processes instead of the shared service, since it stops one and starts another on
  // the same database.
  ServiceProcess first(ServiceProcess::Options{});
  auto v = make_venue(sign_in(first.port(), kSuperEmail, kSuperPassword), "Upgrade Utsav");
  auto placed = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 1, 100)}));
  ASSERT_EQ(placed.status, 201) << placed.raw;
  const std::string id = placed.body["id"];
  ASSERT_EQ(v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CASH"}}).status, 200);
  // The service must be down before its tables are altered underneath it.
  first.stop();
  {
    // Back to the schema of the release before.
    auto db = db::Database::open(first.db_url());
    // Deleting the version 6 record makes the next start apply that migration again, and the
    // columns have to be gone for it to add them. One transaction keeps the schema and the record
    // in step.
    db::write_tx(*db, [](db::Connection& c) {
      for (const char* sql :
           {"ALTER TABLE orders DROP COLUMN cgst_amount", "ALTER TABLE orders DROP COLUMN sgst_amount",
            "ALTER TABLE orders DROP COLUMN round_off_amount", "ALTER TABLE restaurants DROP COLUMN upi_id",
            "ALTER TABLE restaurants DROP COLUMN rounding_mode", "DELETE FROM schema_migrations WHERE version = 6"})
        c.execute_script(sql);
    });
  }
  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  // The venue's clients point at the first process, so the administrator signs in again on the new
  // port.
  auto admin = sign_in(second.port(), v.admin_email, "owner-pass");
  auto kept = admin.get("/orders/" + id);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  EXPECT_DOUBLE_EQ(kept.body["taxAmount"].get<double>(), 5);
  EXPECT_DOUBLE_EQ(kept.body["cgstAmount"].get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(kept.body["sgstAmount"].get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(kept.body["roundOffAmount"].get<double>(), 0);
  // A restaurant that predates the setting stays unrounded, unlike a new one, which starts with
  // PAISA.
  EXPECT_EQ(admin.get("/restaurants/" + v.id).body["roundingMode"], "NONE");
  // The report must also find the halves of an order stored without them: 2.5 each, and 100 + 5
  // net.
  auto day = admin.get("/analytics/day-end");
  ASSERT_EQ(day.status, 200) << day.raw;
  EXPECT_DOUBLE_EQ(day.body["cgstAmount"].get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(day.body["netAmount"].get<double>(), 105);
}

}  // namespace
}  // namespace zk::test

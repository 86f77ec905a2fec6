// What the API document states is what the service does at the edges: a request valid by the document at each
// stated limit (the longest texts written in multi-byte characters, the largest numbers and lists) is accepted,
// and one step past the limit is refused with 400, never stored.
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

struct LimitsTag {
  static std::vector<std::string> args() { return {}; }
};
using DocumentLimits = SharedServiceTest<LimitsTag>;

// `n` copies of a character written in several bytes.
std::string times(int n, const std::string& character) {
  // The count is in characters, not bytes: 120 of "€" make 360 bytes, so a service that measured
  // bytes would refuse texts which the document allows.
  std::string s;
  for (int i = 0; i < n; ++i) s += character;
  return s;
}

json order_lines(int lines, const std::string& item, std::int64_t quantity, double price) {
  json items = json::array();
  for (int i = 0; i < lines; ++i) items.push_back({{"menuItemId", item}, {"quantity", quantity}, {"price", price}});
  return items;
}

// Apart from generated names and tables, the two bodies of a case differ only in the value that
// crosses the limit; otherwise a 400 could come from something else. The accepted request runs
// first, which shows that the rest of the body is valid.
TEST_F(DocumentLimits, EveryStatedLimitIsAcceptedAtTheLimitAndRefusedOnePast) {
  auto v = make_venue(super(), "Limit Lounge");
  int n = 0;
  auto uniq = [&n] { return std::to_string(++n); };
  // A new table for each order, so that an order accepted at the limit can't influence the request
  // that follows it.
  auto fresh_table = [&] {
    return v.admin.post("/tables", {{"number", "L" + uniq()}, {"restaurantId", v.id}}).body["id"].get<std::string>();
  };
  // A menu item at the highest price, for the order limits.
  auto dear = v.admin.post(
      "/menu-items",
      {{"name", "Gold Thali"}, {"price", 1000000000}, {"categoryId", v.category_id}, {"restaurantId", v.id}});
  ASSERT_EQ(dear.status, 201) << dear.raw;
  const std::string dear_id = dear.body["id"];

  struct Case {
    std::string what;
    const Api* who;
    std::string method, path;
    // A function rather than a finished value: it runs once per request, so uniq() and
    // fresh_table() give new values each time.
    std::function<json(bool past)> body;  // at the limit, or one step past it
  };
  const std::vector<Case> cases = {
      {"restaurant name, 120 three-byte characters", &super(), "POST", "/restaurants",
       [&](bool past) {
         return json{{"name", times(past ? 121 : 120, "€")},
                     {"adminEmail", "limit" + uniq() + "@venue.test"},
                     {"adminPassword", times(6, "é")}};
       }},
      {"administrator password, 1024 characters", &super(), "POST", "/restaurants",
       [&](bool past) {
         return json{{"name", "Pw " + uniq()},
                     {"adminEmail", "limit" + uniq() + "@venue.test"},
                     {"adminPassword", times(past ? 1025 : 1024, "€")}};
       }},
      {"user name, 120 characters", &v.admin, "POST", "/users",
       [&](bool past) {
         return json{{"name", times(past ? 121 : 120, "ந")},
                     {"email", "u" + uniq()},
                     {"password", "secret-1"},
                     {"restaurantId", v.id},
                     {"role", "STAFF"}};
       }},
      {"category name, 120 four-byte characters", &v.admin, "POST", "/categories",
       [&](bool past) {
         // Characters outside the 16-bit range: 120 of them are 480 bytes and 240 UTF-16 units, so
         // only a count of code points gives 120.
         return json{{"name", times(past ? 121 : 120, "🍛")}, {"restaurantId", v.id}};
       }},
      {"menu item texts", &v.admin, "POST", "/menu-items",
       [&](bool past) {
         // Name and image stay at 120 and 2048 characters in both requests, the image with 8192
         // bytes; only the description goes past.
         return json{{"name", times(120, "क")},     {"description", times(past ? 1001 : 1000, "क")},
                     {"image", times(2048, "🍲")},   {"price", 999999999.99},
                     {"categoryId", v.category_id}, {"restaurantId", v.id}};
       }},
      {"menu item price", &v.admin, "POST", "/menu-items",
       [&](bool past) {
         // Both branches become double, so the limit goes out as 1000000000.0. The step past it is
         // one paisa.
         return json{{"name", "Price " + uniq()},
                     {"price", past ? 1000000000.01 : 1000000000},
                     {"categoryId", v.category_id},
                     {"restaurantId", v.id}};
       }},
      {"menu item price in whole paise", &v.admin, "POST", "/menu-items",
       [&](bool past) {
         return json{{"name", "Paise " + uniq()},
                     {"price", past ? 0.333 : 0.33},
                     {"categoryId", v.category_id},
                     {"restaurantId", v.id}};
       }},
      {"menu item price not a denormal", &v.admin, "POST", "/menu-items",
       [&](bool past) {
         // 5e-324 is the smallest positive double. It is above zero yet rounds to 0 paise, so
         // neither a sign check nor a whole-paise check with a tolerance would be enough to refuse
         // it.
         return json{{"name", "Tiny " + uniq()},
                     {"price", past ? 5e-324 : 0.01},
                     {"categoryId", v.category_id},
                     {"restaurantId", v.id}};
       }},
      {"table label, 64 characters", &v.admin, "POST", "/tables",
       [&](bool past) {
         return json{{"number", times(past ? 65 : 64, "१")}, {"restaurantId", v.id}};
       }},
      {"coupon code, 64 characters", &v.admin, "POST", "/coupons",
       [&](bool past) {
         // The leading "A" counts towards the length: 1 + 63 is 64, 1 + 64 is 65.
         return json{{"code", "A" + times(past ? 64 : 63, "क")}, {"discountPercentage", 5}, {"restaurantId", v.id}};
       }},
      {"coupon percentage", &v.admin, "POST", "/coupons",
       [&](bool past) {
         return json{{"code", "PCT" + uniq()}, {"discountPercentage", past ? 100.01 : 100}, {"restaurantId", v.id}};
       }},
      {"coupon percentage in hundredths", &v.admin, "POST", "/coupons",
       [&](bool past) {
         return json{{"code", "HND" + uniq()}, {"discountPercentage", past ? 0.005 : 0.01}, {"restaurantId", v.id}};
       }},
      {"support number, 100 characters", &super(), "PUT", "/system-settings",
       [&](bool past) {
         return json{{"settings", {{"supportNumber", times(past ? 101 : 100, "०")}}}};
       }},
      {"order quantity", &v.staff, "POST", "/orders",
       [&](bool past) {
         // 100000 at 100 is 10000000 rupees, 10500000 with 5 % GST, far below the maximum order
         // figure, so the refusal is down to the quantity alone.
         return json{{"restaurantId", v.id},
                     {"tableId", fresh_table()},
                     {"items", order_lines(1, v.item_ids[0], past ? 100001 : 100000, 100)}};
       }},
      {"order lines, with the longest line texts", &v.staff, "POST", "/orders",
       [&](bool past) {
         json lines = order_lines(past ? 501 : 500, v.item_ids[0], 1, 100);
         // Two texts of 360 bytes on each of 500 lines make 360000 bytes, so the accepted request
         // also covers a large body.
         for (auto& l : lines) {
           l["name"] = times(120, "ச");
           l["category"] = times(120, "ச");
         }
         return json{{"restaurantId", v.id}, {"tableId", fresh_table()}, {"items", lines}};
       }},
      // 952 at the highest price is 952000000000 rupees, 999600000000 with 5 % GST; 953 passes 10^12.
      {"order figures", &v.staff, "POST", "/orders",
       [&](bool past) {
         // 953 comes to 1000650000000 with GST. Both quantities are far below 100000, so the
         // quantity limit plays no part.
         return json{{"restaurantId", v.id},
                     {"tableId", fresh_table()},
                     {"items", order_lines(1, dear_id, past ? 953 : 952, 1000000000)}};
       }},
  };
  for (const auto& c : cases) {
    for (bool past : {false, true}) {
      // raw() sends the path as it stands, so "/api" is added here.
      auto r = c.who->raw(c.method, "/api" + c.path, c.body(past).dump());
      if (past)
        EXPECT_EQ(r.status, 400) << c.what << ", one past the limit: " << r.raw.substr(0, 300);
      else
        EXPECT_TRUE(r.status == 200 || r.status == 201)
            << c.what << ", at the limit: " << r.status << " " << r.raw.substr(0, 300);
    }
  }
}

// Figures past 2^63 paise were once stored wrapped to 0 and answered 201: they are refused, naming the limit,
// and nothing is stored.
TEST_F(DocumentLimits, OrdersPastTheStatedMaximumAreRefusedNotStoredWrapped) {
  auto v = make_venue(super(), "Wrap Wala", 100.0);
  ASSERT_EQ(v.admin.patch("/restaurants/" + v.id + "/settings", {{"roundingMode", "PAISA"}}).status, 200);
  auto dear = v.admin.post(
      "/menu-items", {{"name", "Crown"}, {"price", 1000000000}, {"categoryId", v.category_id}, {"restaurantId", v.id}});
  ASSERT_EQ(dear.status, 201) << dear.raw;
  // 500 lines of 100000 at 10^9: 5 * 10^18 paise, twice that with GST at 100 %.
  auto r = v.staff.post("/orders", {{"restaurantId", v.id},
                                    {"tableId", v.table_ids[0]},
                                    {"items", order_lines(500, dear.body["id"], 100000, 1000000000)}});
  // 5 * 10^18 still fits below 2^63, about 9.22 * 10^18, but the 10^19 with GST does not. Line
  // count, quantity and price each stand at a value the other test expects to be accepted, so only
  // the total is left to refuse.
  EXPECT_EQ(r.status, 400) << r.raw.substr(0, 300);
  EXPECT_NE(r.raw.find("1000000000000"), std::string::npos) << r.raw.substr(0, 300);
  auto listed = v.staff.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(listed.status, 200);
  // The venue is new and this was its only order, so the list must be empty.
  EXPECT_EQ(listed.body.size(), 0u);
  EXPECT_EQ(v.staff.get("/tables?restaurantId=" + v.id).body[0]["status"], "EMPTY");
}

}  // namespace
}  // namespace zk::test

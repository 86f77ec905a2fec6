// Tampered requests from signed-in accounts: prices that are not the menu's, administrators removing each
// other, oversized and control-laden texts.
#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

struct TamperTag {
  static std::vector<std::string> args() { return {}; }
};
using Tampering = SharedServiceTest<TamperTag>;

// Without a price the key is left out altogether, which the service treats differently from a
// price of 0: the first takes the menu's price, the second is refused.
json line(const std::string& item, int quantity, std::optional<double> price) {
  json l{{"menuItemId", item}, {"quantity", quantity}};
  if (price) l["price"] = *price;
  return l;
}

json order_on(const Venue& v, const std::string& table, json items) {
  return {{"restaurantId", v.id}, {"tableId", table}, {"items", std::move(items)}};
}

// Moves every remembered price of a restaurant `hours` into the past.
void age_price_history(const std::string& db_url, const std::string& restaurant_id, int hours) {
  // Opens the service's own database beside the running service, since the tests cannot wait a
  // day. `until` is in milliseconds: 25 hours take 90,000,000 off it. The cast comes before the
  // multiplication because an int would overflow from 597 hours on.
  auto db = db::Database::open(db_url);
  db->conn().execute("UPDATE menu_price_history SET until = until - $2 WHERE restaurant_id = $1",
                     {db::v(restaurant_id), db::v(static_cast<std::int64_t>(hours) * 3600000)});
}

// Compared with the whole message of the answer, so a change of wording in the service must be
// made here too.
const char* kPriceRefused = "Item price does not match the menu";

TEST_F(Tampering, LinePricesMustBeTheMenusAndRefusedOrdersLeaveNoTrace) {
  auto v = make_venue(super(), "Price Guard");  // Dal 100, Biryani 250
  struct Case {
    std::string what;
    std::optional<double> price;
    int status;
  };
  // The order of the cases matters, as they all post to the first table. The first accepted one
  // opens the order and answers 201, the later ones change it and answer 200. Had one of the three
  // refused posts before it left an order behind, "the menu price" would not get its 201.
  const std::vector<Case> cases = {
      {"zero for a 250 dish", 0.0, 400}, {"a rupee off", 249.0, 400},      {"more than the menu", 2500.0, 400},
      {"the menu price", 250.0, 201},    {"within a paisa", 250.004, 200}, {"no price: the menu's", std::nullopt, 200},
  };
  for (const auto& c : cases) {
    auto r = v.staff.post("/orders", order_on(v, v.table_ids[0], {line(v.item_ids[1], 1, c.price)}));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
    if (c.status == 400) {
      EXPECT_EQ(r.body["message"], kPriceRefused) << c.what;
    } else {
      // The menu's price is stored, not the one sent: 250.004 is let through but must come back as
      // 250.
      EXPECT_DOUBLE_EQ(r.body["items"][0]["price"].get<double>(), 250) << c.what;
    }
  }
  // One bad line refuses the whole order, and a refused first order leaves the table empty.
  auto mixed =
      v.staff.post("/orders", order_on(v, v.table_ids[1], {line(v.item_ids[0], 1, 100), line(v.item_ids[1], 1, 0)}));
  // The Dal line is right at 100 and only the Biryani line, at 0, is wrong. The second table has
  // had no order so far, so any status but EMPTY would come from this post.
  EXPECT_EQ(mixed.status, 400);
  auto tables = v.staff.get("/tables?restaurantId=" + v.id);
  for (const auto& t : tables.body)
    if (t["id"] == v.table_ids[1]) EXPECT_EQ(t["status"], "EMPTY");
}

TEST_F(Tampering, PricesOfTheLastDayAndPricesAlreadyOnTheOrderStillPass) {
  auto v = make_venue(super(), "Price Change");
  // Taken offline at 250, before the price went up.
  auto first = v.staff.post("/orders", order_on(v, v.table_ids[0], {line(v.item_ids[1], 1, 250)}));
  // The replay at the end needs this order and its id, so the test stops here if it was not
  // created.
  ASSERT_EQ(first.status, 201) << first.raw;
  const std::string id = first.body["id"];
  // From here on 300 is the menu's price and 250 the remembered one.
  ASSERT_EQ(v.admin.patch("/menu-items/" + v.item_ids[1], {{"price", 300}}).status, 200);
  // Within a day the old price is still the item's.
  EXPECT_EQ(v.staff.post("/orders", order_on(v, v.table_ids[1], {line(v.item_ids[1], 1, 250)})).status, 201);
  // The second table already has its order from the line above, hence 200 and not 201.
  EXPECT_EQ(v.staff.post("/orders", order_on(v, v.table_ids[1], {line(v.item_ids[1], 2, 300)})).status, 200);
  // 275 lies between the old and the new price but was never the item's price, so a range check
  // would wrongly let it pass.
  EXPECT_EQ(v.staff.post("/orders", order_on(v, v.table_ids[1], {line(v.item_ids[1], 1, 275)})).status, 400);
  // 25 hours is just past the day for which an old price is accepted.
  age_price_history(service().db_url(), v.id, 25);
  // A day later: refused on a new order, but an order that holds the item at 250 keeps it.
  auto fresh = v.staff.post("/orders", order_on(v, v.table_ids[1], {line(v.item_ids[1], 1, 250)}));
  EXPECT_EQ(fresh.status, 400) << fresh.raw;
  auto replay = order_on(v, v.table_ids[0], {line(v.item_ids[1], 3, 250), line(v.item_ids[0], 1, 100)});
  // The id ties the post to the first order, which holds Biryani at 250; the refused post above
  // named no order.
  replay["id"] = id;
  replay["baseRevision"] = 1;
  auto kept = v.staff.post("/orders", replay);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  // 3 x 250 + 1 x 100 = 850. At the new price the Biryani lines alone would come to 900.
  EXPECT_DOUBLE_EQ(kept.body["totalAmount"].get<double>(), 850);
}

TEST_F(Tampering, LinesOfDeletedItemsKeepTheirLastPrice) {
  auto v = make_venue(super(), "Gone Dishes");
  auto vada = v.admin.post("/menu-items",
                           {{"name", "Vada"}, {"price", 40}, {"categoryId", v.category_id}, {"restaurantId", v.id}});
  ASSERT_EQ(vada.status, 201);
  const std::string vada_id = vada.body["id"];
  ASSERT_EQ(v.admin.del("/menu-items/" + vada_id).status, 204);
  age_price_history(service().db_url(), v.id, 48);  // deleted long ago: its last price still holds
  struct Case {
    std::string what;
    json line;
    int status;
    // Read only for accepted cases; the 0 of the refused ones is never compared.
    double stored;
  };
  auto named = [](json l) {
    l["name"] = "Vada";
    l["category"] = "Snacks";
    return l;
  };
  // The accepted cases come first and share one table: the first opens the order (201), the second
  // changes it (200).
  const std::vector<Case> cases = {
      {"the last price", named(line(vada_id, 2, 40)), 201, 40},
      {"no price: the last one", named(line(vada_id, 1, std::nullopt)), 200, 40},
      {"zero", named(line(vada_id, 1, 0)), 400, 0},
      {"never on the menu, priced", line("never-on-the-menu", 1, 120), 400, 0},
      // A dish the service never had is refused: no client may bill one at ₹0 under a name of its choice.
      {"never on the menu, no price", line("never-on-the-menu", 1, std::nullopt), 400, 0},
  };
  for (const auto& c : cases) {
    auto r = v.staff.post("/orders", order_on(v, v.table_ids[0], {c.line}));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
    // The stored price is per piece: two Vada at 40 must show 40, not 80.
    if (c.status < 300) EXPECT_DOUBLE_EQ(r.body["items"][0]["price"].get<double>(), c.stored) << c.what;
  }
}

TEST_F(Tampering, AdministratorsDeleteStaffOnlyAndTheLastAdministratorStays) {
  auto v = make_venue(super(), "Admin Keep");
  auto second = super().post("/users", {{"name", "Co-owner"},
                                        {"email", "co@adminkeep.test"},
                                        {"password", "co-owner-pass"},
                                        {"restaurantId", v.id},
                                        {"role", "ADMIN"}});
  // The venue now has two administrators, which the deletions below count on.
  ASSERT_EQ(second.status, 201) << second.raw;
  const std::string first_id = v.admin.get("/auth/me").body["id"];
  const std::string second_id = second.body["id"];
  // The ids are read through each account's own session, so this must come before the staff
  // account is deleted.
  const std::string staff_id = v.staff.get("/auth/me").body["id"];
  EXPECT_EQ(v.admin.del("/users/" + second_id).status, 403);  // an ADMIN may not remove another ADMIN
  EXPECT_EQ(v.admin.del("/users/" + staff_id).status, 204);
  // Allowed because the first administrator remains; this deletion is what makes that one the
  // last.
  EXPECT_EQ(super().del("/users/" + second_id).status, 204);
  auto last = super().del("/users/" + first_id);
  // Even the caller who could remove the second administrator gets 409 for the last one, and the
  // check below shows that the account still works.
  EXPECT_EQ(last.status, 409) << last.raw;
  EXPECT_EQ(v.admin.get("/auth/me").status, 200);
}

TEST_F(Tampering, TextFieldsHaveLimitsAndNoControlCharacters) {
  auto v = make_venue(super(), "Field Caps");
  const std::string n121(121, 'n'), n120(120, 'n');
  // The length of 7 is needed: built from the literal alone, the string would end at the NUL and
  // hold just "Dal".
  const std::string nul("Dal\0Fry", 7);
  // Starts from a valid item and overwrites the fields given, so that a refusal can only come from
  // the field under test.
  auto item = [&](json extra) {
    json b{{"name", "Item"}, {"price", 10}, {"categoryId", v.category_id}, {"restaurantId", v.id}};
    for (auto& [k, val] : extra.items()) b[k] = val;
    return b;
  };
  // The e-mail field carries only the part before the @; the check at the end of the test shows
  // what the service makes of it.
  auto staff = [&](const std::string& prefix) {
    return json{
        {"name", "Crew"}, {"email", prefix}, {"password", "crew-pass"}, {"restaurantId", v.id}, {"role", "STAFF"}};
  };
  struct Case {
    std::string what, method, path;
    json body;
    int status;
    // Empty where the message is not compared: for accepted cases and for the refused prefixes.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"item name of 121", "POST", "/menu-items", item({{"name", n121}}), 400, "name must be at most 120 characters"},
      {"item name of 120 emoji", "POST", "/menu-items",
       item({{"name",
              [] {
                // Each of these takes 4 bytes in UTF-8, so the name has 480 bytes but 120
                // characters. It must pass, which shows that the limit counts characters.
                std::string s;
                for (int i = 0; i < 120; ++i) s += "🍛";
                return s;
              }()}}),
       201, ""},
      {"item name with NUL", "POST", "/menu-items", item({{"name", nul}}), 400,
       "name must not contain control characters"},
      {"item name with a newline", "POST", "/menu-items", item({{"name", "Dal\nFry"}}), 400,
       "name must not contain control characters"},
      {"description of 1001", "POST", "/menu-items", item({{"description", std::string(1001, 'd')}}), 400,
       "description must be at most 1000 characters"},
      {"description over lines", "POST", "/menu-items", item({{"description", "Crisp.\nServed hot."}}), 201, ""},
      {"image of 2049", "POST", "/menu-items", item({{"image", std::string(2049, 'i')}}), 400,
       "image must be at most 2048 characters"},
      {"image as a URL", "POST", "/menu-items", item({{"image", "https://img.example/" + std::string(2000, 'a')}}), 201,
       ""},
      {"category name of 121",
       "POST",
       "/categories",
       {{"name", n121}, {"restaurantId", v.id}},
       400,
       "name must be at most 120 characters"},
      {"bulk item with a 7 MB description",
       "POST",
       "/menu-items/bulk",
       {{"restaurantId", v.id}, {"items", {{{"name", "Big"}, {"price", 1}, {"description", std::string(7000, 'x')}}}}},
       400,
       "Row 1: description must be at most 1000 characters"},
      {"user name of 121", "POST", "/users",
       [&] {
         auto b = staff("crew1");
         // The prefix stays valid, so the long name is the only reason to refuse.
         b["name"] = n121;
         return b;
       }(),
       400, "name must be at most 120 characters"},
      {"prefix with a space", "POST", "/users", staff("bad prefix"), 400, ""},
      {"prefix with a quote", "POST", "/users", staff("o'brien"), 400, ""},
      {"prefix with a newline", "POST", "/users", staff("a\nb"), 400, ""},
      {"prefix of 33", "POST", "/users", staff(std::string(33, 'p')), 400, ""},
      {"prefix as typed", "POST", "/users", staff("  Ravi.K_2-x@Elsewhere.com"), 201, ""},
      {"table label with NUL",
       "POST",
       "/tables",
       {{"number", nul}, {"restaurantId", v.id}},
       400,
       "number must not contain control characters"},
      {"restaurant name of 121",
       "PATCH",
       "/restaurants/" + v.id + "/settings",
       {{"name", n121}},
       400,
       "name must be at most 120 characters"},
  };
  for (const auto& c : cases) {
    // The method picks the account: the one PATCH case, the restaurant settings, goes out as
    // super(), the others as the venue's administrator.
    const Api& who = c.method == "PATCH" ? super() : v.admin;
    // dump() escapes NUL and newline, so the body is valid JSON and the refusal comes from the
    // field check, not from the parser.
    auto r = who.raw(c.method, "/api" + c.path, c.body.dump());
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.substr(0, 300);
    if (!c.message.empty()) EXPECT_EQ(r.body["message"], c.message) << c.what;
  }
  auto users = v.admin.get("/users?restaurantId=" + v.id).body;
  bool found = false;
  for (const auto& u : users) found = found || u["email"].get<std::string>().rfind("ravi.k_2-x.fieldcaps@", 0) == 0;
  EXPECT_TRUE(found) << users.dump();
}

}  // namespace
}  // namespace zk::test

// Restaurants, users, tables, menu and coupons: main paths, the rules of each, and their errors.
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Tag type for this suite. The mail domain passed here is the ending of the staff logins expected
// below, so changing it means changing those logins as well.
struct ResourcesTag {
  static std::vector<std::string> args() { return {"--staff-mail-domain", "crew.zaykora.test"}; }
};
using Resources = SharedServiceTest<ResourcesTag>;

// Creates a restaurant and its first account in one request, signs in with that account, adds a
// user, and then goes through the refusals.
TEST_F(Resources, RestaurantIsCreatedWithItsAdministrator) {
  auto r = super().post("/restaurants", {{"name", "Spice Hub #2"},
                                         {"address", "5 Park St"},
                                         {"adminEmail", "boss@spicehub2.test"},
                                         {"adminPassword", "boss-pass"}});
  ASSERT_EQ(r.status, 201) << r.raw;
  const std::string id = r.body["id"];
  ASSERT_EQ(r.body["users"].size(), 1u);
  EXPECT_EQ(r.body["users"][0]["name"], "Owner");  // adminName defaults to "Owner"
  EXPECT_EQ(r.body["users"][0]["role"], "ADMIN");
  // The key is absent, not null, which lets a reader tell "no rate" from a configured rate of 0.
  EXPECT_FALSE(r.body.contains("gstPercentage"));  // no rate set: readers fall back to 5
  auto admin = sign_in(service().port(), "boss@spicehub2.test", "boss-pass");
  auto me = admin.get("/auth/me");
  // Signing in proves that the account works; this proves that it belongs to the new restaurant.
  EXPECT_EQ(me.body["restaurantId"], id);
  // The list shows users with the administrator first.
  admin.post("/users", {{"name", "Asha"}, {"email", "asha"}, {"password", "asha-pass"}, {"restaurantId", id}});
  auto list = super().get("/restaurants");
  // The service is shared with the other tests of the suite, so the list may hold their
  // restaurants too. Without this flag a missing entry would skip the checks in the loop and pass
  // unnoticed.
  bool found = false;
  for (auto& rest : list.body)
    if (rest["id"] == id) {
      found = true;
      ASSERT_EQ(rest["users"].size(), 2u);
      EXPECT_EQ(rest["users"][0]["role"], "ADMIN");
      // The login is put together as prefix, dot, restaurant name and mail domain: "Spice Hub #2"
      // is reduced to "spicehub2".
      EXPECT_EQ(rest["users"][1]["email"], "asha.spicehub2@crew.zaykora.test");
    }
  EXPECT_TRUE(found);
  // Refusals.
  struct Case {
    json body;
    int status;
  };
  // Each entry has one fault: an empty name, an address without @, a password of five characters,
  // and an address already taken. The last differs from the existing one only in letter case, so
  // addresses are compared without regard to case.
  const std::vector<Case> cases = {
      {{{"name", ""}, {"adminEmail", "a@x.test"}, {"adminPassword", "secret-1"}}, 400},
      {{{"name", "X"}, {"adminEmail", "not-an-email"}, {"adminPassword", "secret-1"}}, 400},
      {{{"name", "X"}, {"adminEmail", "a@x.test"}, {"adminPassword", "short"}}, 400},
      {{{"name", "X"}, {"adminEmail", "BOSS@spicehub2.test"}, {"adminPassword", "secret-1"}}, 409},
  };
  for (const auto& c : cases) EXPECT_EQ(super().post("/restaurants", c.body).status, c.status) << c.body.dump();
}

// Changes settings as the restaurant's administrator and as the super-administrator, and reads
// them back through other sign-ins to show that the values were stored and not just echoed.
TEST_F(Resources, SettingsAcceptBothFormsAndBothSpellings) {
  auto v = make_venue(super(), "Settings Sagar");
  // The settings form: everything as text, the GST pair under both spellings.
  auto r = v.admin.patch("/restaurants/" + v.id + "/settings", {{"name", "Settings Sagar"},
                                                                {"gstNumber", "07AAAAA0000A1Z5"},
                                                                {"gstPercentage", "12.5"},
                                                                {"address", "9 Ring Road"},
                                                                {"phone", "+91 98765 43210"},
                                                                {"gst_number", "07AAAAA0000A1Z5"},
                                                                {"gst_percentage", "12.5"}});
  ASSERT_EQ(r.status, 200) << r.raw;
  // Staff may read the restaurant. Numbers sent as text come back as numbers, under both
  // spellings.
  auto got = v.staff.get("/restaurants/" + v.id).body;
  EXPECT_EQ(got["gstNumber"], "07AAAAA0000A1Z5");
  EXPECT_EQ(got["gst_number"], "07AAAAA0000A1Z5");
  EXPECT_DOUBLE_EQ(got["gstPercentage"].get<double>(), 12.5);
  EXPECT_DOUBLE_EQ(got["gst_percentage"].get<double>(), 12.5);
  EXPECT_EQ(got["address"], "9 Ring Road");
  EXPECT_EQ(got["phone"], "+91 98765 43210");
  // A number works as well as a text; 0 is kept as 0.
  ASSERT_EQ(v.admin.patch("/restaurants/" + v.id + "/settings", {{"gst_percentage", 0}}).status, 200);
  // Zero must not be taken for "not set", since an unset rate is billed at 5 %. Sending one
  // spelling alone is enough to change the value read under the other.
  EXPECT_DOUBLE_EQ(v.admin.get("/restaurants/" + v.id).body["gstPercentage"].get<double>(), 0);
  // The super-administrator's edit: a new name and a new administrator login.
  ASSERT_EQ(super()
                .patch("/restaurants/" + v.id + "/settings", {{"name", "Sagar Ratna"}, {"email", "new@sagar.test"}})
                .status,
            200);
  EXPECT_EQ(v.admin.get("/restaurants/" + v.id).body["name"], "Sagar Ratna");
  // The e-mail in the settings is the administrator's login: the new one works with the old
  // password, and the former one is refused below.
  EXPECT_EQ(anon().post("/auth/login", {{"email", "new@sagar.test"}, {"password", "owner-pass"}}).status, 200);
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "owner-pass"}}).status, 401);
  // Taking another account's e-mail is a conflict; an empty name is refused.
  EXPECT_EQ(super().patch("/restaurants/" + v.id + "/settings", {{"email", v.staff_email}}).status, 409);
  // Two spaces count as empty, so the name is trimmed before it is checked.
  EXPECT_EQ(super().patch("/restaurants/" + v.id + "/settings", {{"name", "  "}}).status, 400);
  EXPECT_EQ(super().patch("/restaurants/no-such-id/settings", {{"name", "X"}}).status, 404);
}

// Deletes a restaurant that has an open order, which must not hold the deletion up, and then looks
// for leftovers in each kind of data.
TEST_F(Resources, DeletingARestaurantTakesAllItsData) {
  auto v = make_venue(super(), "Gone Garden");
  auto o = v.staff.post("/orders", {{"restaurantId", v.id},
                                    {"tableId", v.table_ids[0]},
                                    {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
  ASSERT_EQ(o.status, 201);
  ASSERT_EQ(super().del("/restaurants/" + v.id).status, 204);
  EXPECT_EQ(super().get("/restaurants/" + v.id).status, 404);
  // The table list of a deleted restaurant is empty rather than an error, while single records
  // answer 404.
  EXPECT_EQ(super().get("/tables?restaurantId=" + v.id).body.size(), 0u);
  EXPECT_EQ(super().get("/orders/" + o.body["id"].get<std::string>()).status, 404);
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "owner-pass"}}).status, 401);
  // The administrator signed in before the deletion; that existing sign-in has to stop working
  // too, not only new logins.
  EXPECT_EQ(v.admin.get("/auth/me").status, 401);
  EXPECT_EQ(super().del("/restaurants/" + v.id).status, 404);
}

// Purges orders by month and returns how many were deleted. The order is placed now, so only the
// current month may take it.
TEST_F(Resources, MonthlyPurgeDeletesThatMonthsOrders) {
  auto v = make_venue(super(), "Purge Point");
  auto o = v.staff.post("/orders", {{"restaurantId", v.id},
                                    {"tableId", v.table_ids[0]},
                                    {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
  ASSERT_EQ(o.status, 201);
  // Months are given by their three-letter names; the full name is refused and deletes nothing.
  EXPECT_EQ(super().del("/restaurants/" + v.id + "/monthly-data?month=March").status, 400);
  // Another month keeps the order; the current month (the default) takes it and frees its table.
  const std::string months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The date is read from the service, not from the test's own clock, so both agree on which month
  // is current.
  auto now =
      super().get("/restaurants/" + v.id + "/analytics/detailed?timeframe=today").body["startDate"].get<std::string>();
  // Characters 5 and 6 of a date such as "2001-03-15" are the month, here 3.
  int month = std::stoi(now.substr(5, 2));
  // The array counts from 0 and the month from 1, so this index is the following month: 3 gives
  // "Apr", and 12 wraps to 0, "Jan".
  auto other = super().del("/restaurants/" + v.id + "/monthly-data?month=" + months[month % 12]);
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.body["deleted"], 0);
  auto purge = super().del("/restaurants/" + v.id + "/monthly-data");
  EXPECT_EQ(purge.status, 200);
  EXPECT_EQ(purge.body["deleted"], 1);
  // Without a parameter the current month is used, and the answer names it; the index is shifted
  // by one for the zero-based array.
  EXPECT_EQ(purge.body["month"], months[month - 1]);
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id).body.size(), 0u);
  // An open order can be among those purged, so its table has to be released with it.
  for (auto& t : v.admin.get("/tables?restaurantId=" + v.id).body) EXPECT_EQ(t["status"], "EMPTY");
}

// Checks how a typed prefix and the restaurant's name become a staff login, including the prefixes
// that collide or leave nothing to use.
TEST_F(Resources, StaffLoginsAreDerivedFromThePrefixAndTheRestaurantName) {
  // In the login this name becomes "spicehub2caf": lower case, with spaces, the # and the accented
  // letter left out.
  auto r = super().post(
      "/restaurants", {{"name", "Spice Hub #2 Café"}, {"adminEmail", "o@hub2.test"}, {"adminPassword", "owner-pass"}});
  ASSERT_EQ(r.status, 201);
  const std::string id = r.body["id"];
  auto admin = sign_in(service().port(), "o@hub2.test", "owner-pass");
  struct Case {
    std::string prefix, login;
    int status;
  };
  const std::vector<Case> cases = {
      {"cashier", "cashier.spicehub2caf@crew.zaykora.test", 201},
      {"  Ravi.K@anything.com ", "ravi.k.spicehub2caf@crew.zaykora.test", 201},
      {"RAVI.k", "", 409},  // the same login as the one before
      {"@nothing", "", 400},
      {"   ", "", 400},
  };
  for (const auto& c : cases) {
    auto u = admin.post(
        "/users",
        {{"name", "Staff"}, {"email", c.prefix}, {"password", "staff-pass"}, {"restaurantId", id}, {"role", "STAFF"}});
    EXPECT_EQ(u.status, c.status) << c.prefix << " " << u.raw;
    if (c.status == 201) {
      EXPECT_EQ(u.body["email"], c.login);
      EXPECT_EQ(u.body["role"], "STAFF");
      EXPECT_EQ(u.body["restaurantId"], id);
      // The user signs in with the full derived login, not with the prefix that was typed.
      EXPECT_EQ(anon().post("/auth/login", {{"email", c.login}, {"password", "staff-pass"}}).status, 200);
    }
    if (c.status == 409) EXPECT_FALSE(u.body["message"].get<std::string>().empty());
  }
  // The prefix is fine here; the five-character password is what is refused.
  EXPECT_EQ(
      admin.post("/users", {{"name", "S"}, {"email", "short"}, {"password", "12345"}, {"restaurantId", id}}).status,
      400);
  // Nobody deletes their own account; the list shows the restaurant's users only.
  auto me = admin.get("/auth/me").body["id"].get<std::string>();
  EXPECT_EQ(admin.del("/users/" + me).status, 400);
  // The administrator, the cashier and ravi.k: the refused requests left no accounts behind.
  EXPECT_EQ(admin.get("/users?restaurantId=" + id).body.size(), 3u);
}

// Covers how table fields are read and when a table may be cleared or deleted. The service decides
// this by whether an open order exists, not by the status a client sends.
TEST_F(Resources, TablesAcceptNumberOrTextLabelsAndKeepOpenOrdersSafe) {
  auto v = make_venue(super(), "Table Talk");
  // The label is sent as a number and the capacity as text, the reverse of how they are answered:
  // "7" as text and 6 as a number.
  auto t = v.admin.post("/tables", {{"number", 7}, {"capacity", "6"}, {"restaurantId", v.id}});
  ASSERT_EQ(t.status, 201) << t.raw;
  EXPECT_EQ(t.body["number"], "7");
  EXPECT_EQ(t.body["capacity"], 6);
  EXPECT_EQ(t.body["status"], "EMPTY");
  EXPECT_EQ(t.body["currentOrderId"], nullptr);
  EXPECT_EQ(v.admin.post("/tables", {{"number", "8"}, {"capacity", 0}, {"restaurantId", v.id}}).status, 400);
  // As with orders, an id chosen by the client is kept, and using it again is a conflict.
  auto client = v.admin.post(
      "/tables",
      {{"id", "client-made-table-1"}, {"number", "T-9"}, {"capacity", 2}, {"restaurantId", v.id}, {"status", "EMPTY"}});
  EXPECT_EQ(client.status, 201);
  EXPECT_EQ(client.body["id"], "client-made-table-1");
  EXPECT_EQ(v.admin.post("/tables", {{"id", "client-made-table-1"}, {"number", "T-9"}, {"restaurantId", v.id}}).status,
            409);
  // A table with an open order can be neither cleared by hand nor deleted.
  const std::string tid = t.body["id"];
  // Puts an open order on the new table, which the next two requests must not be able to cut
  // loose.
  v.staff.post("/orders", {{"restaurantId", v.id},
                           {"tableId", tid},
                           {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
  // The request asks for an empty table without an order; accepting it would leave a pending order
  // that no table points to.
  EXPECT_EQ(
      v.admin
          .patch("/tables/" + tid, {{"number", "7"}, {"capacity", 6}, {"status", "EMPTY"}, {"currentOrderId", nullptr}})
          .status,
      409);
  EXPECT_EQ(v.admin.del("/tables/" + tid).status, 409);
  // A table marked occupied without an order can be cleared.
  auto stray = v.admin.patch("/tables/" + v.table_ids[1], {{"status", "OCCUPIED"}});
  EXPECT_EQ(stray.status, 200);
  // The same kind of request as the one refused above, accepted here because no order stands
  // behind the occupied mark.
  auto cleared = v.admin.patch("/tables/" + v.table_ids[1],
                               {{"number", "2"}, {"capacity", 4}, {"status", "EMPTY"}, {"currentOrderId", nullptr}});
  EXPECT_EQ(cleared.status, 200);
  EXPECT_EQ(cleared.body["status"], "EMPTY");
  EXPECT_EQ(v.admin.patch("/tables/" + v.table_ids[1], {{"status", "BROKEN"}}).status, 400);
  EXPECT_EQ(v.admin.del("/tables/" + v.table_ids[1]).status, 204);
  // The table was deleted on the line before, so the repeat finds nothing.
  EXPECT_EQ(v.admin.del("/tables/" + v.table_ids[1]).status, 404);
}

// Goes through a dish's life, a bulk import, filtering and deletion. The counts build on each
// other, so a step added in between changes the later numbers.
TEST_F(Resources, MenuCategoriesItemsAndImports) {
  auto v = make_venue(super(), "Menu Mantra");
  // The price is sent as text and must come back as the number 79.5; image and availability are
  // left out to check their defaults.
  auto item = v.admin.post("/menu-items", {{"name", "Lassi"},
                                           {"price", "79.50"},
                                           {"categoryId", v.category_id},
                                           {"restaurantId", v.id},
                                           {"description", "Sweet"}});
  ASSERT_EQ(item.status, 201) << item.raw;
  EXPECT_DOUBLE_EQ(item.body["price"].get<double>(), 79.5);
  EXPECT_EQ(item.body["image"], "🍕");  // default picture
  EXPECT_EQ(item.body["isAvailable"], true);
  EXPECT_EQ(item.body["category"]["name"], "Mains");
  const std::string id = item.body["id"];
  auto upd = v.admin.patch("/menu-items/" + id, {{"name", "Mango Lassi"},
                                                 {"price", 99},
                                                 {"categoryId", v.category_id},
                                                 {"image", "🥭"},
                                                 {"isAvailable", false}});
  ASSERT_EQ(upd.status, 200) << upd.raw;
  EXPECT_EQ(upd.body["name"], "Mango Lassi");
  EXPECT_EQ(upd.body["isAvailable"], false);
  EXPECT_EQ(upd.body["description"], "Sweet");  // untouched fields stay
  // A refused change must leave the dish as it was; zero is allowed as a price, as the Water row
  // below shows, but a negative one is not.
  EXPECT_EQ(v.admin.patch("/menu-items/" + id, {{"price", -1}}).status, 400);
  EXPECT_EQ(v.admin.patch("/menu-items/" + id, {{"categoryId", "no-such-category"}}).status, 404);
  // Bulk import: categories matched by name, trimmed and case-insensitive, created when missing.
  auto bulk = v.admin.post("/menu-items/bulk",
                           {{"restaurantId", v.id},
                            {"items",
                             {{{"name", "Paneer"}, {"price", 200}, {"category", "  mains "}, {"image", "🧀"}},
                              {{"name", "Brownie"}, {"price", 179}, {"category", "Desserts"}, {"isAvailable", false}},
                              {{"name", "Kulfi"}, {"price", 99}, {"category", "DESSERTS"}},
                              {{"name", "Water"}, {"price", 0}, {"category", ""}}}}});
  ASSERT_EQ(bulk.status, 201) << bulk.raw;
  // Counts the imported dishes, not the categories created along the way.
  EXPECT_EQ(bulk.body["count"], 4);
  auto cats = v.admin.get("/categories?restaurantId=" + v.id).body;
  std::vector<std::string> names;
  for (auto& c : cats) names.push_back(c["name"]);
  // "  mains " matched the existing category. Brownie created "Desserts", and "DESSERTS" matched
  // it, keeping the first spelling. The empty category went to "General". No category appears
  // twice.
  EXPECT_EQ(names, (std::vector<std::string>{"Mains", "Desserts", "General"}));
  auto items = v.staff.get("/menu-items?restaurantId=" + v.id).body;
  // Two dishes from the venue, the Lassi and four imported ones.
  EXPECT_EQ(items.size(), 7u);
  // The first row is valid and the second has no name, which shows that one bad row refuses the
  // whole import.
  auto bad =
      v.admin.post("/menu-items/bulk",
                   {{"restaurantId", v.id}, {"items", {{{"name", "Ok"}, {"price", 1}}, {{"name", ""}, {"price", 1}}}}});
  EXPECT_EQ(bad.status, 400);
  // rfind with start position 0 is a prefix test. Rows are counted from 1, so the second entry is
  // "Row 2:".
  EXPECT_EQ(bad.body["message"].get<std::string>().rfind("Row 2:", 0), 0u) << bad.raw;
  EXPECT_EQ(v.staff.get("/menu-items?restaurantId=" + v.id).body.size(), 7u);  // nothing of a refused import stays
  // Filter by category; bulk delete; deleting a category takes its items.
  std::string desserts;
  for (auto& c : cats)
    if (c["name"] == "Desserts") desserts = c["id"];
  // Brownie and Kulfi, which were imported under different spellings of the category.
  EXPECT_EQ(v.admin.get("/menu-items?restaurantId=" + v.id + "&categoryId=" + desserts).body.size(), 2u);
  // An unknown id in the list is passed over instead of failing the request; the count covers only
  // what was really deleted.
  auto del = v.admin.post("/menu-items/bulk-delete", {{"ids", {id, "no-such-item"}}});
  EXPECT_EQ(del.status, 200);
  EXPECT_EQ(del.body["count"], 1);
  EXPECT_EQ(v.admin.del("/categories/" + desserts).status, 204);
  EXPECT_EQ(v.admin.get("/menu-items?restaurantId=" + v.id + "&categoryId=" + desserts).body.size(), 0u);
  // 7 dishes less the Lassi and the two desserts.
  EXPECT_EQ(v.admin.get("/menu-items?restaurantId=" + v.id).body.size(), 4u);
  // Orders keep their lines when the menu changes.
  auto o = v.staff.post("/orders", {{"restaurantId", v.id},
                                    {"tableId", v.table_ids[0]},
                                    {"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}, {"price", 100}}}}});
  // Removes the category together with the dish that the open order refers to.
  EXPECT_EQ(v.admin.del("/categories/" + v.category_id).status, 204);
  auto kept = v.staff.get("/orders/" + o.body["id"].get<std::string>());
  // The dish no longer exists, so the order has to carry its own copy of the name and category,
  // taken when it was placed.
  EXPECT_EQ(kept.body["items"][0]["menuItem"]["name"], "Dal");
  EXPECT_EQ(kept.body["items"][0]["menuItem"]["category"]["name"], "Mains");
}

// Codes are trimmed and upper-cased, and are unique within a restaurant. The test creates valid
// and invalid coupons, then validates and deletes one.
TEST_F(Resources, CouponsAreNormalisedRangedUniqueAndValidated) {
  auto v = make_venue(super(), "Coupon Corner");
  struct Case {
    json code, pct;
    int status;
    std::string stored;
  };
  // The range is tested at its edges: 100 is accepted, while 0 and 101 are not. A percentage may
  // come as text. The last case collides with the first because both become FESTIVE30, so the
  // order of the cases matters.
  const std::vector<Case> cases = {
      {"  festive30 ", 30, 201, "FESTIVE30"},
      {"FULL", 100, 201, "FULL"},
      {"HALF", "50", 201, "HALF"},
      {"ZERO", 0, 400, ""},
      {"OVER", 101, 400, ""},
      {"NEG", -5, 400, ""},
      {"   ", 10, 400, ""},
      {"festive30", 10, 409, ""},
  };
  for (const auto& c : cases) {
    auto r = v.admin.post("/coupons", {{"code", c.code}, {"discountPercentage", c.pct}, {"restaurantId", v.id}});
    EXPECT_EQ(r.status, c.status) << c.code.dump() << " " << r.raw;
    if (c.status == 201) {
      EXPECT_EQ(r.body["code"], c.stored);
      EXPECT_EQ(r.body["isActive"], true);
    } else {
      // Every refusal has to come with a text that can be shown to the user.
      EXPECT_FALSE(r.body["message"].get<std::string>().empty());
    }
  }
  // The three accepted cases; none of the five refused ones was stored.
  EXPECT_EQ(v.admin.get("/coupons?restaurantId=" + v.id).body.size(), 3u);
  // The lookup normalises the code too, so a guest's lower-case spelling finds it, and staff may
  // validate although the administrator created it.
  auto ok = v.staff.get("/coupons/validate?code=festive30&restaurantId=" + v.id);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["code"], "FESTIVE30");
  EXPECT_DOUBLE_EQ(ok.body["discountPercentage"].get<double>(), 30);
  auto missing = v.staff.get("/coupons/validate?code=NOPE&restaurantId=" + v.id);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body["message"], "Invalid or inactive coupon code");
  // Another restaurant's coupon does not validate here.
  auto other = make_venue(super(), "Coupon Other");
  // The coupon really exists in the second restaurant, so the 404 that follows comes from the
  // restaurant and not from a mistyped code.
  other.admin.post("/coupons", {{"code", "THEIRS"}, {"discountPercentage", 10}, {"restaurantId", other.id}});
  EXPECT_EQ(v.staff.get("/coupons/validate?code=THEIRS&restaurantId=" + v.id).status, 404);
  // The same code may exist in two restaurants.
  EXPECT_EQ(
      other.admin.post("/coupons", {{"code", "FULL"}, {"discountPercentage", 5}, {"restaurantId", other.id}}).status,
      201);
  auto id = ok.body["id"].get<std::string>();
  EXPECT_EQ(v.admin.del("/coupons/" + id).status, 204);
  // Asked for in its stored spelling, so the 404 can only mean that the coupon is gone.
  EXPECT_EQ(v.staff.get("/coupons/validate?code=FESTIVE30&restaurantId=" + v.id).status, 404);
}

}  // namespace
}  // namespace zk::test

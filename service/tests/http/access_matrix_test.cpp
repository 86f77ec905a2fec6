// Every endpoint against every kind of caller: no token, STAFF, ADMIN, the ADMIN of another restaurant and the
// SUPER_ADMIN. Targets that a call changes are made fresh for each caller; a refused call leaves every record as
// it was, and permission is settled before the body is validated. Another restaurant's order answers as an
// unknown id would (404): whether an order id exists elsewhere is not this caller's to learn.
#include <array>
#include <atomic>
#include <functional>

#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// A tag type of its own makes a separate instantiation of SharedServiceTest, so static state in
// that template is not shared with fixtures built on another tag. The empty list adds no
// arguments.
struct MatrixTag {
  static std::vector<std::string> args() { return {}; }
};
using AccessMatrix = SharedServiceTest<MatrixTag>;

// One request as plain data, built by a row and sent by the loop below. The path carries no
// "/api": raw() gets that prefix added at the call, while get, del and upload take the path as it
// stands.
struct Call {
  std::string method, path;
  // A call that names no body still sends "{}" when it goes through raw(), as the kot-printed row
  // does. GET and DELETE ignore this field.
  json body = json::object();
  // Sends a fixed file instead of the body. The method must still be filled in, because it decides
  // whether the call counts as a write.
  bool upload = false;
};

// The values serve as indexes, so their order must match kCallerNames, Row::expect and the callers
// array. A new kind of caller has to be added to all four places and to the loop bound of 5.
enum Caller { kNone, kStaff, kAdmin, kOtherAdmin, kSuper };
const char* const kCallerNames[] = {"no token", "STAFF", "ADMIN", "ADMIN of another restaurant", "SUPER_ADMIN"};

// Runs each row once per caller: build the call, snapshot the data if the call should be refused,
// send it, compare the status, then compare the data again.
TEST_F(AccessMatrix, EveryEndpointForEveryCaller) {
  // Venue a is the target of the calls; b is there to supply an administrator with the right role
  // but the wrong restaurant.
  Venue a = make_venue(super(), "Matrix Masala");
  Venue b = make_venue(super(), "Other Masala");
  const Api& admin = a.admin;
  const std::string A = a.id;
  // One counter serves all the makers, so no number comes back twice within this test. Names,
  // emails, table numbers and coupon codes built on it cannot clash with an earlier row or caller.
  std::atomic<int> seq{0};
  auto uniq = [&] { return std::to_string(seq++); };

  // Fresh records of restaurant A, made by its administrator.
  auto fresh_table = [&] {
    // The makers don't check the status of the creation. If it fails and the reply has no id,
    // get<std::string>() throws on the null value and the test fails there.
    return admin.post("/tables", {{"number", "F" + uniq()}, {"restaurantId", A}}).body["id"].get<std::string>();
  };
  // Takes a new table each time, so an order never meets a table still occupied by an order from
  // an earlier caller.
  auto fresh_order = [&] {
    // Mind the braces: in "items" the outermost pair is the array and the next one the single line
    // object. With one pair fewer the items would become an object instead of a list.
    json body{{"restaurantId", A},
              {"tableId", fresh_table()},
              {"items", {{{"menuItemId", a.item_ids[0]}, {"quantity", 1}, {"price", 100}}}},
              {"couponCode", nullptr}};
    return admin.post("/orders", body).body["id"].get<std::string>();
  };
  // STAFF accounts get an email without "@", such as "temp7"; the service is expected to take it
  // as a login name. The rows that create an ADMIN use a full address.
  auto fresh_staff = [&] {
    return admin
        .post("/users", {{"name", "Temp"},
                         {"email", "temp" + uniq()},
                         {"password", "temp-pass"},
                         {"restaurantId", A},
                         {"role", "STAFF"}})
        .body["id"]
        .get<std::string>();
  };
  auto fresh_category = [&] {
    return admin.post("/categories", {{"name", "Cat " + uniq()}, {"restaurantId", A}}).body["id"].get<std::string>();
  };
  // Uses the category that came with the venue, so the delete-category row, which works on fresh
  // categories, never removes the parent of these items.
  auto fresh_item = [&] {
    return admin
        .post("/menu-items", {{"name", "Item " + uniq()},
                              {"price", 10},
                              {"categoryId", a.category_id},
                              {"image", "🍲"},
                              {"isAvailable", true},
                              {"restaurantId", A}})
        .body["id"]
        .get<std::string>();
  };
  // The prefix "C" keeps these codes apart from the "N" codes of the create-coupon row and from
  // VALID.
  auto fresh_coupon = [&] {
    return admin.post("/coupons", {{"code", "C" + uniq()}, {"discountPercentage", 5}, {"restaurantId", A}})
        .body["id"]
        .get<std::string>();
  };
  // Must exist before the matrix runs: the validate-coupon row looks this code up by name and
  // expects 200.
  admin.post("/coupons", {{"code", "VALID"}, {"discountPercentage", 5}, {"restaurantId", A}});

  struct Row {
    // Used in failure messages only; nothing is looked up by it.
    std::string name;
    // A function rather than a ready Call, so that fresh targets are made just before use and once
    // per caller. It receives the caller because two rows aim differently for the
    // super-administrator.
    std::function<Call(Caller)> make;
    std::array<int, 5> expect;  // none, staff, admin, other admin, super
  };
  // Rows run in this order against one service and leave their records behind, so a new row must
  // not destroy anything of venue a that later rows rely on. The lambdas capture by reference and
  // are called only while these locals live.
  const std::vector<Row> rows = {
      {"health",
       [](Caller) {
         return Call{"GET", "/health"};
       },
       {200, 200, 200, 200, 200}},
      {"own user",
       [](Caller) {
         return Call{"GET", "/auth/me"};
       },
       {401, 200, 200, 200, 200}},
      {"list restaurants",
       [](Caller) {
         return Call{"GET", "/restaurants"};
       },
       {401, 403, 403, 403, 200}},
      {"create restaurant",
       [&](Caller) {
         // The body is valid for every caller, so a 403 here can only come from permission and not
         // from a missing field.
         return Call{"POST",
                     "/restaurants",
                     {{"name", "New " + uniq()},
                      {"address", "x"},
                      {"adminEmail", "new" + uniq() + "@x.test"},
                      {"adminPassword", "secret-1"},
                      {"adminName", "Owner"}}};
       },
       {401, 403, 403, 403, 201}},
      {"get restaurant",
       [&](Caller) {
         // A restaurant that belongs to someone else answers 403, unlike a foreign order, which
         // answers 404.
         return Call{"GET", "/restaurants/" + A};
       },
       {401, 200, 200, 403, 200}},
      {"restaurant settings",
       [&](Caller) {
         // Same path as the next row, but the address is something a restaurant's own ADMIN may
         // change, whereas the name is not. The fields in the body decide the permission.
         return Call{"PATCH", "/restaurants/" + A + "/settings", {{"address", "2 New Road"}}};
       },
       {401, 403, 200, 403, 200}},
      {"rename restaurant",
       [&](Caller c) {
         // The super-administrator is allowed through, so it sends the name the restaurant already
         // has. The others send "Hijacked", which the check after the loop would notice if one of
         // them got through.
         return Call{"PATCH",
                     "/restaurants/" + A + "/settings",
                     {{"name", c == kSuper ? "Matrix Masala" : "Hijacked"}, {"email", a.admin_email}}};
       },
       {401, 403, 403, 403, 200}},
      {"delete restaurant",
       [&](Caller c) {
         // Refused callers aim at A itself, which shows that it survives. The
         // super-administrator's call succeeds, so it gets a throwaway restaurant; deleting A
         // would break the rows that follow.
         std::string target = A;
         if (c == kSuper)
           target = super()
                        .post("/restaurants", {{"name", "Doomed " + uniq()},
                                               {"adminEmail", "doomed" + uniq() + "@x.test"},
                                               {"adminPassword", "secret-1"}})
                        .body["id"];
         return Call{"DELETE", "/restaurants/" + target};
       },
       {401, 403, 403, 403, 204}},
      {"monthly purge",
       [&](Caller) {
         return Call{"DELETE", "/restaurants/" + A + "/monthly-data?month=Jan"};
       },
       {401, 403, 403, 403, 200}},
      {"today analytics",
       [&](Caller) {
         return Call{"GET", "/restaurants/" + A + "/analytics"};
       },
       {401, 200, 200, 403, 200}},
      {"detailed today",
       [&](Caller) {
         // The timeframe decides who may read: STAFF get 200 for today here and 403 for the year
         // in the next row, on the same endpoint.
         return Call{"GET", "/restaurants/" + A + "/analytics/detailed?timeframe=today"};
       },
       {401, 200, 200, 403, 200}},
      {"detailed year",
       [&](Caller) {
         return Call{"GET", "/restaurants/" + A + "/analytics/detailed?timeframe=year"};
       },
       {401, 403, 200, 403, 200}},
      {"explorer",
       [&](Caller) {
         // Refused even to the restaurant's own ADMIN; only the super-administrator may read it.
         return Call{"GET", "/restaurants/" + A + "/explorer"};
       },
       {401, 403, 403, 403, 200}},
      {"global analytics",
       [](Caller) {
         return Call{"GET", "/restaurants/analytics/global"};
       },
       {401, 403, 403, 403, 200}},
      {"list users",
       [&](Caller) {
         return Call{"GET", "/users?restaurantId=" + A};
       },
       {401, 403, 200, 403, 200}},
      {"create staff",
       [&](Caller) {
         return Call{"POST",
                     "/users",
                     {{"name", "New"},
                      {"email", "new" + uniq()},
                      {"password", "secret-1"},
                      {"restaurantId", A},
                      {"role", "STAFF"}}};
       },
       {401, 403, 201, 403, 201}},
      {"create admin",
       [&](Caller) {
         // An ADMIN may create STAFF, as in the row above, but not another ADMIN. The role in the
         // body makes the difference, so both rows are needed.
         return Call{"POST",
                     "/users",
                     {{"name", "Boss"},
                      {"email", "boss" + uniq() + "@x.test"},
                      {"password", "secret-1"},
                      {"restaurantId", A},
                      {"role", "ADMIN"}}};
       },
       {401, 403, 403, 403, 201}},
      {"create staff, short password",
       [&](Caller) {
         // The password is the only thing wrong here. Callers without permission must still get
         // 401 or 403, and only those who could have created the user learn of the bad body
         // through a 400.
         return Call{
             "POST",
             "/users",
             {{"name", "New"}, {"email", "new" + uniq()}, {"password", "x"}, {"restaurantId", A}, {"role", "STAFF"}}};
       },
       {401, 403, 400, 403, 400}},
      {"staff password, too short",
       [&](Caller) {
         // The staff member is made for refused callers too, so the id is real and a 403 cannot be
         // mistaken for an unknown user.
         return Call{"PATCH", "/users/" + fresh_staff() + "/password", {{"password", "x"}}};
       },
       {401, 403, 400, 403, 400}},
      {"staff password",
       [&](Caller) {
         return Call{"PATCH", "/users/" + fresh_staff() + "/password", {{"password", "secret-2"}}};
       },
       {401, 403, 200, 403, 200}},
      {"delete user",
       [&](Caller) {
         return Call{"DELETE", "/users/" + fresh_staff()};
       },
       {401, 403, 204, 403, 204}},
      {"list tables",
       [&](Caller) {
         return Call{"GET", "/tables?restaurantId=" + A};
       },
       {401, 200, 200, 403, 200}},
      {"create table",
       [&](Caller) {
         // Numbers start with "N" here and with "F" in fresh_table, so the two never ask for the
         // same table number.
         return Call{"POST", "/tables", {{"number", "N" + uniq()}, {"capacity", 2}, {"restaurantId", A}}};
       },
       {401, 403, 201, 403, 201}},
      {"clear table",
       [&](Caller) {
         return Call{"PATCH", "/tables/" + fresh_table(), {{"status", "EMPTY"}, {"currentOrderId", nullptr}}};
       },
       {401, 403, 200, 403, 200}},
      {"clear table, unknown status",
       [&](Caller) {
         // Status names are case-sensitive: "empty" is refused where the row above succeeds with
         // "EMPTY".
         return Call{"PATCH", "/tables/" + fresh_table(), {{"status", "empty"}}};
       },
       {401, 403, 400, 403, 400}},
      {"delete table",
       [&](Caller) {
         return Call{"DELETE", "/tables/" + fresh_table()};
       },
       {401, 403, 204, 403, 204}},
      {"list categories",
       [&](Caller) {
         return Call{"GET", "/categories?restaurantId=" + A};
       },
       {401, 200, 200, 403, 200}},
      {"create category",
       [&](Caller) {
         return Call{"POST", "/categories", {{"name", "New " + uniq()}, {"restaurantId", A}}};
       },
       {401, 403, 201, 403, 201}},
      {"delete category",
       [&](Caller) {
         return Call{"DELETE", "/categories/" + fresh_category()};
       },
       {401, 403, 204, 403, 204}},
      {"list items",
       [&](Caller) {
         return Call{"GET", "/menu-items?restaurantId=" + A};
       },
       {401, 200, 200, 403, 200}},
      {"create item",
       [&](Caller) {
         // The name "New" is the same for each caller. ADMIN and SUPER_ADMIN both expect 201, so
         // two items of one restaurant may share a name.
         return Call{"POST",
                     "/menu-items",
                     {{"name", "New"}, {"price", 5}, {"categoryId", a.category_id}, {"restaurantId", A}}};
       },
       {401, 403, 201, 403, 201}},
      {"update item",
       [&](Caller) {
         return Call{"PATCH", "/menu-items/" + fresh_item(), {{"price", 12}}};
       },
       {401, 403, 200, 403, 200}},
      {"update item, negative price",
       [&](Caller) {
         return Call{"PATCH", "/menu-items/" + fresh_item(), {{"price", -1}}};
       },
       {401, 403, 400, 403, 400}},
      {"delete item",
       [&](Caller) {
         return Call{"DELETE", "/menu-items/" + fresh_item()};
       },
       {401, 403, 204, 403, 204}},
      {"bulk create",
       [&](Caller) {
         // Bulk lines give the category by name, not by id. The second successful caller names
         // "Bulk" again and still expects 201, so an existing category is no obstacle.
         return Call{"POST",
                     "/menu-items/bulk",
                     {{"items", {{{"name", "Bulk"}, {"price", 1}, {"category", "Bulk"}}}}, {"restaurantId", A}}};
       },
       {401, 403, 201, 403, 201}},
      {"bulk delete",
       [&](Caller) {
         return Call{"POST", "/menu-items/bulk-delete", {{"ids", {fresh_item()}}}};
       },
       {401, 403, 200, 403, 200}},
      {"list coupons",
       [&](Caller) {
         return Call{"GET", "/coupons?restaurantId=" + A};
       },
       {401, 200, 200, 403, 200}},
      {"validate coupon",
       [&](Caller) {
         return Call{"GET", "/coupons/validate?code=VALID&restaurantId=" + A};
       },
       {401, 200, 200, 403, 200}},
      {"create coupon",
       [&](Caller) {
         return Call{"POST", "/coupons", {{"code", "N" + uniq()}, {"discountPercentage", 10}, {"restaurantId", A}}};
       },
       {401, 403, 201, 403, 201}},
      {"delete coupon",
       [&](Caller) {
         return Call{"DELETE", "/coupons/" + fresh_coupon()};
       },
       {401, 403, 204, 403, 204}},
      {"list orders",
       [&](Caller) {
         return Call{"GET", "/orders?restaurantId=" + A};
       },
       {401, 200, 200, 403, 200}},
      {"place order",
       [&](Caller) {
         // The other restaurant's ADMIN gets 403 here, not 404: the body names the restaurant, and
         // there is no order id whose existence could be given away.
         return Call{"POST",
                     "/orders",
                     {{"restaurantId", A},
                      {"tableId", fresh_table()},
                      {"items", {{{"menuItemId", a.item_ids[1]}, {"quantity", 2}, {"price", 250}}}},
                      {"couponCode", nullptr}}};
       },
       {401, 201, 201, 403, 201}},
      {"place order without lines",
       [&](Caller) {
         return Call{"POST", "/orders", {{"restaurantId", A}, {"tableId", fresh_table()}}};
       },
       {401, 400, 400, 403, 400}},
      {"pay order, unknown method",
       [&](Caller) {
         // Lower-case "cash" is not a payment method. The foreign ADMIN gets 404 rather than 400,
         // so the order is looked up for the caller before the body is judged.
         return Call{"POST", "/orders/" + fresh_order() + "/complete-payment", {{"paymentMethod", "cash"}}};
       },
       {401, 400, 400, 404, 400}},
      {"get order",
       [&](Caller) {
         return Call{"GET", "/orders/" + fresh_order()};
       },
       {401, 200, 200, 404, 200}},
      {"order status",
       [&](Caller) {
         return Call{"PATCH", "/orders/" + fresh_order() + "/status", {{"status", "COMPLETED"}}};
       },
       {401, 200, 200, 404, 200}},
      {"complete payment",
       [&](Caller) {
         return Call{"POST", "/orders/" + fresh_order() + "/complete-payment", {{"paymentMethod", "CASH"}}};
       },
       {401, 200, 200, 404, 200}},
      {"kot printed",
       [&](Caller) {
         return Call{"POST", "/orders/" + fresh_order() + "/kot-printed"};
       },
       {401, 200, 200, 404, 200}},
      {"transfer",
       [&](Caller) {
         // Makes two tables: the one fresh_order occupies and an empty one to move to.
         return Call{"POST", "/orders/" + fresh_order() + "/transfer", {{"newTableId", fresh_table()}}};
       },
       {401, 200, 200, 404, 200}},
      {"delete order",
       [&](Caller) {
         // STAFF of the same restaurant get 403, since they may see the order but not delete it;
         // the foreign ADMIN gets 404 as for the other order rows.
         return Call{"DELETE", "/orders/" + fresh_order()};
       },
       {401, 403, 204, 404, 204}},
      {"read system settings",
       [](Caller) {
         // Reading needs no token, while writing in the next row is for the super-administrator
         // alone.
         return Call{"GET", "/system-settings"};
       },
       {200, 200, 200, 200, 200}},
      {"write system settings",
       [](Caller) {
         return Call{"PUT", "/system-settings", {{"settings", {{"supportNumber", "+91 1800 000 000"}}}}};
       },
       {401, 403, 403, 403, 200}},
      {"upload release",
       [](Caller) {
         // The empty object only fills the body's place so that the upload flag can be set; the
         // loop sends its own file.
         return Call{"POST", "/updater/upload", json::object(), true};
       },
       {401, 403, 403, 403, 201}},
      {"update check",
       [](Caller) {
         // Runs after the upload row has succeeded and still expects 204 from each caller, with or
         // without a token.
         return Call{"GET", "/updater/check/windows-x86_64/0.0.0"};
       },
       {204, 204, 204, 204, 204}},
  };

  // Everything a call could change, read by the super-administrator.
  auto state = [&] {
    // Keyed by path, so two snapshots can be compared as one JSON value. Reading as
    // super-administrator gives the same view whoever made the call under test.
    json s;
    const std::vector<std::string> paths = {"/restaurants",
                                            "/restaurants/" + A,
                                            "/tables?restaurantId=" + A,
                                            "/categories?restaurantId=" + A,
                                            "/menu-items?restaurantId=" + A,
                                            "/coupons?restaurantId=" + A,
                                            "/orders?restaurantId=" + A,
                                            "/users?restaurantId=" + A,
                                            "/system-settings"};
    for (const auto& path : paths) s[path] = super().get(path).body;
    return s;
  };

  // In the order of Caller, since the loop uses the same index here, in expect and in
  // kCallerNames.
  const std::array<Api, 5> callers = {anon(), a.staff, a.admin, b.admin, super()};
  for (const auto& row : rows) {
    for (int who = 0; who < 5; ++who) {
      // Must come before the snapshot. The call's fresh records are created here, and taking the
      // snapshot first would make them look like changes caused by the refused call.
      auto call = row.make(static_cast<Caller>(who));
      const Api& api = callers[static_cast<size_t>(who)];
      const int expected = row.expect[static_cast<size_t>(who)];
      // Only writes answered 401 or 403 are compared. Each comparison costs two full snapshots of
      // nine requests, so reads and permitted writes are checked by status alone.
      const bool refused_write = call.method != "GET" && (expected == 401 || expected == 403);
      const json before = refused_write ? state() : json();
      Reply r;
      // Tested before the method, because an upload is also a POST and would otherwise go out as a
      // JSON body.
      if (call.upload)
        r = api.upload(call.path, "file", "Zaykora_1.2.3.zip", "zip bytes");
      else if (call.method == "GET")
        r = api.get(call.path);
      else if (call.method == "DELETE")
        r = api.del(call.path);
      else
        r = api.raw(call.method, "/api" + call.path, call.body.dump());
      // EXPECT rather than ASSERT, so one wrong cell doesn't hide the rest of the matrix; the
      // message names row, caller and raw reply.
      EXPECT_EQ(r.status, expected) << row.name << " as " << kCallerNames[who] << ": " << call.method << " "
                                    << call.path << " -> " << r.raw;
      if (refused_write) {
        EXPECT_EQ(state(), before) << row.name << " as " << kCallerNames[who] << " changed data";
      }
    }
  }
  // Nothing the refused callers tried took effect on restaurant A.
  auto restaurant = admin.get("/restaurants/" + A);
  // The rename row tried "Hijacked" as four callers, and the super-administrator wrote the
  // original name back.
  EXPECT_EQ(restaurant.body["name"], "Matrix Masala");
  EXPECT_EQ(b.admin.get("/tables?restaurantId=" + A).status, 403);
}

// The matrix checks statuses; here the contents of the lists are checked, along with access by id
// to records of the other venue.
TEST_F(AccessMatrix, ListsNeverLeakOtherRestaurants) {
  Venue a = make_venue(super(), "Leak Check A");
  Venue b = make_venue(super(), "Leak Check B");
  // Declared as std::string so that the query can be appended with +, which two string literals
  // would not allow.
  for (const std::string list : {"/tables", "/categories", "/menu-items", "/coupons", "/orders", "/users"}) {
    auto mine = a.admin.get(list);  // no restaurantId: the caller's own
    // Stops the test on failure, because the loop below would otherwise look for restaurantId in
    // an error body.
    ASSERT_EQ(mine.status, 200) << list;
    for (auto& rec : mine.body) EXPECT_EQ(rec["restaurantId"], a.id) << list << " " << rec.dump();
    EXPECT_EQ(a.admin.get(list + "?restaurantId=" + b.id).status, 403) << list;
  }
  // The super-administrator must name the restaurant.
  EXPECT_EQ(super().get("/tables").status, 400);
  // The count shows that the super-administrator gets the two tables venue b was made with, not
  // those of both venues.
  EXPECT_EQ(super().get("/tables?restaurantId=" + b.id).body.size(), 2u);
  // Records of another restaurant cannot be reached by id either.
  EXPECT_EQ(a.admin.del("/tables/" + b.table_ids[0]).status, 403);
  EXPECT_EQ(a.admin.patch("/menu-items/" + b.item_ids[0], {{"price", 1}}).status, 403);
  // One id is the caller's own and one is foreign. The whole batch must be refused, not just the
  // foreign half.
  EXPECT_EQ(a.admin.post("/menu-items/bulk-delete", {{"ids", {a.item_ids[0], b.item_ids[0]}}}).status, 403);
  EXPECT_EQ(a.admin.get("/menu-items").body.size(), 2u);  // nothing of its own went either
  // The caller may write to restaurant a, but the category belongs to b, so it is answered like an
  // unknown category instead of linking the two restaurants.
  EXPECT_EQ(
      a.admin.post("/menu-items", {{"name", "X"}, {"price", 1}, {"categoryId", b.category_id}, {"restaurantId", a.id}})
          .status,
      404);
}

}  // namespace
}  // namespace zk::test

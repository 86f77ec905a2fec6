// Voids: dishes the kitchen already has leave an order only with a reason and the right to void, and each one
// is kept; a deleted order is kept as cancelled with its bill number, out of the sales figures.
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

struct VoidsTag {
  static std::vector<std::string> args() { return {}; }
};
using Voids = SharedServiceTest<VoidsTag>;

constexpr const char* kStaffRefused = "Only an administrator can remove dishes the kitchen already has";

json line(const std::string& item, int quantity, double price) {
  return {{"menuItemId", item}, {"quantity", quantity}, {"price", price}};
}

json order_body(const Venue& v, size_t table, json items) {
  return {
      {"restaurantId", v.id}, {"tableId", v.table_ids[table]}, {"items", std::move(items)}, {"couponCode", nullptr}};
}

json day_end(const Venue& v) { return v.admin.get("/analytics/day-end").body; }

// An order of Dal x3 and Biryani x2 on the venue's first table, all sent to the kitchen.
std::string printed_order(const Venue& v) {
  auto placed = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 3, 100), line(v.item_ids[1], 2, 250)}));
  EXPECT_EQ(placed.status, 201) << placed.raw;
  const std::string id = placed.body["id"];
  EXPECT_EQ(v.staff.post("/orders/" + id + "/kot-printed").status, 200);
  return id;
}

TEST_F(Voids, TakingOffPrintedDishesNeedsTheRightAndAReason) {
  auto v = make_venue(super(), "Void Vihar");
  const std::string id = printed_order(v);
  // Dal 3 -> 1: two dishes the kitchen has.
  auto lowered = [&](json reason) {
    auto body = order_body(v, 0, {line(v.item_ids[0], 1, 100), line(v.item_ids[1], 2, 250)});
    if (!reason.is_null()) body["voidReason"] = reason;
    return body;
  };
  struct Case {
    const char* name;
    const Api* caller;
    json reason;
    int status;
  };
  const std::vector<Case> refused = {
      {"staff, even with a reason", &v.staff, "Guest changed mind", 403},
      {"admin without a reason", &v.admin, nullptr, 400},
      {"admin with a reason too short", &v.admin, " ab ", 400},
      {"admin with a reason that is not text", &v.admin, 42, 400},
  };
  for (const auto& c : refused) {
    auto r = c.caller->post("/orders", lowered(c.reason));
    EXPECT_EQ(r.status, c.status) << c.name << " " << r.raw;
    if (c.status == 403) EXPECT_EQ(r.body["message"], kStaffRefused) << c.name;
  }
  auto kept = v.admin.get("/orders/" + id).body;
  EXPECT_EQ(kept["items"][0]["quantity"], 3);
  EXPECT_EQ(kept["revision"], 2);
  EXPECT_EQ(day_end(v)["voids"]["count"], 0);

  // Adding dishes, or taking off ones the kitchen never had, needs neither.
  auto more = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 3, 100), line(v.item_ids[1], 4, 250)}));
  ASSERT_EQ(more.status, 200) << more.raw;
  ASSERT_EQ(
      v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 3, 100), line(v.item_ids[1], 2, 250)})).status,
      200);

  auto by_admin = v.admin.post("/orders", lowered("Guest changed mind"));
  ASSERT_EQ(by_admin.status, 200) << by_admin.raw;
  EXPECT_EQ(by_admin.body["items"][0]["quantity"], 1);
  EXPECT_EQ(by_admin.body["items"][0]["kotPrintedQuantity"], 1);

  // The restaurant lets staff void: Biryani dropped by STAFF, with a reason.
  ASSERT_EQ(v.admin.patch("/restaurants/" + v.id + "/settings", {{"staffMayVoid", true}}).body["staffMayVoid"], true);
  auto body = order_body(v, 0, {line(v.item_ids[0], 1, 100)});
  EXPECT_EQ(v.staff.post("/orders", body).status, 400);
  body["voidReason"] = "Sent back: cold";
  ASSERT_EQ(v.staff.post("/orders", body).status, 200);

  auto voids = day_end(v)["voids"];
  EXPECT_EQ(voids["count"], 2);
  EXPECT_DOUBLE_EQ(voids["amount"].get<double>(), 2 * 100 + 2 * 250);
  ASSERT_EQ(voids["lines"].size(), 2u);
  const auto& dal = voids["lines"][0];
  EXPECT_EQ(dal["name"], "Dal");
  EXPECT_EQ(dal["quantity"], 2);
  EXPECT_DOUBLE_EQ(dal["amount"].get<double>(), 200);
  EXPECT_EQ(dal["reason"], "Guest changed mind");
  EXPECT_EQ(dal["by"], "Owner");
  EXPECT_EQ(dal["billNumber"], 1);
  EXPECT_EQ(dal["tableNumber"], "1");
  EXPECT_EQ(voids["lines"][1]["name"], "Biryani");
  EXPECT_EQ(voids["lines"][1]["reason"], "Sent back: cold");
  EXPECT_EQ(voids["lines"][1]["by"], "Waiter");
}

TEST_F(Voids, DeletingAnOrderKeepsItAsCancelledOutOfTheSales) {
  auto v = make_venue(super(), "Cancel Corner");
  // Nothing sent to the kitchen: deleted without a reason, as before, by the administrator only.
  const std::string quiet = v.staff.post("/orders", order_body(v, 1, {line(v.item_ids[0], 1, 100)})).body["id"];
  EXPECT_EQ(v.staff.del("/orders/" + quiet).status, 403);
  ASSERT_EQ(v.admin.del("/orders/" + quiet).status, 204);

  const std::string sent = printed_order(v);
  auto by_staff = v.staff.del("/orders/" + sent, {{"voidReason", "Walked out"}});
  EXPECT_EQ(by_staff.status, 403);
  EXPECT_EQ(by_staff.body["message"], kStaffRefused);
  EXPECT_EQ(v.admin.del("/orders/" + sent).status, 400);
  EXPECT_EQ(v.admin.del("/orders/" + sent, {{"voidReason", "x"}}).status, 400);
  EXPECT_EQ(v.admin.get("/orders/" + sent).status, 200);
  ASSERT_EQ(v.admin.del("/orders/" + sent, {{"voidReason", "Walked out"}}).status, 204);
  EXPECT_EQ(v.admin.get("/orders/" + sent).status, 404);

  // A paid bill deleted: its sale goes, the bill stays listed as cancelled.
  auto paid = v.staff.post("/orders", order_body(v, 1, {line(v.item_ids[1], 1, 250)})).body;
  ASSERT_EQ(v.staff.post("/orders/" + paid["id"].get<std::string>() + "/complete-payment", {{"paymentMethod", "CASH"}})
                .status,
            200);
  EXPECT_EQ(day_end(v)["completedOrders"], 1);
  ASSERT_EQ(v.admin.del("/orders/" + paid["id"].get<std::string>(), {{"voidReason", "Billed twice"}}).status, 204);

  auto report = day_end(v);
  EXPECT_EQ(report["completedOrders"], 0);
  EXPECT_DOUBLE_EQ(report["netAmount"].get<double>(), 0);
  const auto& cancelled = report["cancelledOrders"];
  EXPECT_EQ(cancelled["count"], 3);
  std::vector<std::pair<json, json>> bills;  // bill number, reason
  for (const auto& o : cancelled["orders"]) {
    EXPECT_EQ(o["status"], "CANCELLED");
    bills.emplace_back(o["billNumber"], o["reason"]);
  }
  const std::vector<std::pair<json, json>> expected = {{1, nullptr}, {2, "Walked out"}, {3, "Billed twice"}};
  EXPECT_EQ(bills, expected);
  EXPECT_DOUBLE_EQ(cancelled["orders"][1]["amount"].get<double>(), 840);  // (300 + 500) with 5 % GST
  // The dishes the kitchen had are voids: Dal x3 and Biryani x2 of bill 2 (the paid bill's dish never went to
  // the kitchen).
  auto voids = report["voids"];
  EXPECT_EQ(voids["count"], 2);
  EXPECT_DOUBLE_EQ(voids["amount"].get<double>(), 800);
}

}  // namespace
}  // namespace zk::test

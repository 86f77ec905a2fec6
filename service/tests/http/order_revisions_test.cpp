// Orders changed by several terminals and by offline replays: revisions and conflict-checked changes, deleted
// orders, retried changes, lines of deleted menu items, orders on deleted tables, partial kitchen tickets.
#include <functional>
#include <set>
#include <thread>

#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Drives the order endpoints over HTTP and checks replies by status, by body and, for retries, by
// raw text. Tests build a venue with make_venue, shape requests with line, order_body and change,
// then read the order, the order list or the table back to see what was stored. The tests of this
// fixture each make their own venue and use order ids that no other test here uses. The upgrade
// test at the end runs two service processes in turn on one database instead.
struct RevisionsTag {
  static std::vector<std::string> args() { return {}; }
};
using OrderRevisions = SharedServiceTest<RevisionsTag>;

// Leaves out name, image and category. Tests about deleted menu items add those by hand, because
// only there do the sent values show up in the reply.
json line(const std::string& item, int quantity, double price) {
  return {{"menuItemId", item}, {"quantity", quantity}, {"price", price}};
}

// Carries neither id nor baseRevision, so the target is found by table: posting it to a free table
// creates an order (201), and posting it to a table with an open order replaces that order's lines
// (200).
json order_body(const Venue& v, const std::string& table_id, json items) {
  return {{"restaurantId", v.id}, {"tableId", table_id}, {"items", std::move(items)}};
}

// A change as a terminal sends it: addressed by id, made on a known revision.
json change(const Venue& v, const std::string& table_id, const std::string& id, std::int64_t base, json items) {
  auto b = order_body(v, table_id, std::move(items));
  b["id"] = id;
  // Base 0 says the sender knows of no stored order. It creates one on a free table, but conflicts
  // when the table already holds another order, where a body without a base would replace it.
  b["baseRevision"] = base;
  return b;
}

// Gives a null json when the table is not listed, which the deleted-table test relies on.
// Comparing ["status"] of that null with "EMPTY" simply fails the expectation.
json table_of(const Venue& v, const std::string& table_id) {
  // The loop runs over a member of a temporary reply, which the range binding keeps alive. A call
  // returning a reference into the reply would dangle here before C++23.
  for (auto& t : v.admin.get("/tables?restaurantId=" + v.id).body)
    if (t["id"] == table_id) return t;
  return nullptr;
}

// Pairs come out in line order, so comparing the whole vector also checks the number and order of
// lines. The order must have an items member, because the const lookup does not tolerate a missing
// key.
std::vector<std::pair<int, int>> quantities_and_printed(const json& order) {
  std::vector<std::pair<int, int>> out;
  for (const auto& it : order["items"])
    out.emplace_back(it["quantity"].get<int>(), it["kotPrintedQuantity"].get<int>());
  return out;
}

std::string add_table(const Venue& v, const std::string& number) {
  auto r = v.admin.post("/tables", {{"number", number}, {"restaurantId", v.id}});
  // An ASSERT cannot be used in a function that returns a value, so a refused table is only
  // recorded here and the read of the id below then throws.
  EXPECT_EQ(r.status, 201) << r.raw;
  return r.body["id"].get<std::string>();
}

TEST_F(OrderRevisions, EveryChangeRaisesTheRevisionOnce) {
  auto v = make_venue(super(), "Revision Rasoi");
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000001";
  const std::string t1 = v.table_ids[0], t2 = v.table_ids[1];
  const std::string base = "/orders/" + id;
  // Steps run in order on one order, and each expected revision builds on the steps before it, so
  // inserting or moving one shifts the later numbers. A revision equal to the previous step's
  // marks a step that must not count as a change. The update by id does count, from 2 to 3,
  // although it sends the same quantity of 3 that was already stored.
  struct Step {
    const char* what;
    std::function<Reply()> run;
    int status;
    int revision;
  };
  const std::vector<Step> steps = {
      {"create", [&] { return v.staff.post("/orders", change(v, t1, id, 0, {line(v.item_ids[0], 2, 100)})); }, 201, 1},
      {"replace by table", [&] { return v.staff.post("/orders", order_body(v, t1, {line(v.item_ids[0], 3, 100)})); },
       200, 2},
      {"update by id", [&] { return v.staff.post("/orders", change(v, t1, id, 2, {line(v.item_ids[0], 3, 100)})); },
       200, 3},
      {"kitchen ticket", [&] { return v.staff.post(base + "/kot-printed"); }, 200, 4},
      {"ticket printing nothing new", [&] { return v.staff.post(base + "/kot-printed"); }, 200, 4},
      {"partial ticket already covered",
       [&] {
         // The full ticket already marked all 3 as printed, so a ticket covering 1 changes nothing
         // and the revision stays 4.
         return v.staff.post(base + "/kot-printed", {{"items", {{{"menuItemId", v.item_ids[0]}, {"quantity", 1}}}}});
       },
       200, 4},
      {"transfer",
       [&] {
         return v.staff.post(base + "/transfer", {{"newTableId", t2}});
       },
       200, 5},
      {"refused transfer",
       [&] {
         // The table t2 is now taken by this very order, so repeating the transfer is refused and
         // leaves the revision at 5.
         return v.staff.post(base + "/transfer", {{"newTableId", t2}});
       },
       409, 5},
      {"payment",
       [&] {
         return v.staff.post(base + "/complete-payment", {{"paymentMethod", "UPI"}});
       },
       200, 6},
      {"second payment",
       [&] {
         // Paying again is answered with 200 and the order as it stands, not with an error, and
         // does not raise the revision from 6.
         return v.staff.post(base + "/complete-payment", {{"paymentMethod", "CASH"}});
       },
       200, 6},
  };
  for (const auto& step : steps) {
    auto r = step.run();
    ASSERT_EQ(r.status, step.status) << step.what << " " << r.raw;
    auto now = v.staff.get(base);
    ASSERT_EQ(now.status, 200);
    EXPECT_EQ(now.body["revision"], step.revision) << step.what;
    // Refused steps answer with an error body instead of the order, so only successful replies can
    // be compared with the stored order.
    if (step.status < 300) {
      EXPECT_EQ(r.body, now.body) << step.what;
    }
  }
  // Lists carry it too, exactly as the order alone.
  auto list = v.admin.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(list.body.size(), 1u);
  EXPECT_EQ(list.body[0], v.staff.get(base).body);
  // The member is absent, not false, for an order that has a table or needs none.
  EXPECT_FALSE(list.body[0].contains("needsTable"));
}

// The staff and admin sessions play the two terminals. Both start from revision 1, and the one
// that posts second must be refused without losing the other's lines.
TEST_F(OrderRevisions, AChangeMadeOnAnOldRevisionIsRefusedWithTheCurrentOrder) {
  auto v = make_venue(super(), "Stale Sagar");
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000002";
  const std::string t1 = v.table_ids[0];
  ASSERT_EQ(v.staff.post("/orders", change(v, t1, id, 0, {line(v.item_ids[0], 1, 100)})).status, 201);
  // Terminal B adds biryani on revision 1.
  auto b = v.admin.post("/orders", change(v, t1, id, 1, {line(v.item_ids[0], 1, 100), line(v.item_ids[1], 2, 250)}));
  ASSERT_EQ(b.status, 200) << b.raw;
  EXPECT_EQ(b.body["revision"], 2);
  // Terminal A, still on revision 1, would drop it.
  auto a = v.staff.post("/orders", change(v, t1, id, 1, {line(v.item_ids[0], 4, 100)}));
  ASSERT_EQ(a.status, 409) << a.raw;
  EXPECT_EQ(a.body["statusCode"], 409);
  EXPECT_EQ(a.body["error"], "Conflict");
  EXPECT_EQ(a.body["message"], "This order was changed on another terminal.");
  EXPECT_EQ(a.body["code"], "REVISION_CONFLICT");
  auto current = v.staff.get("/orders/" + id).body;
  // The conflict carries the complete current order, so a terminal can merge its change and send
  // it again without another read.
  EXPECT_EQ(a.body["order"], current);
  EXPECT_EQ(current["revision"], 2);
  EXPECT_EQ(quantities_and_printed(current), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
  // 1 x 100 + 2 x 250 = 600, the lines of terminal B; the refused 4 x 100 left no trace.
  EXPECT_DOUBLE_EQ(current["totalAmount"].get<double>(), 600);
  // Merged on the current revision it applies; a tableId that differs is ignored for an update by id.
  auto merged = v.staff.post(
      "/orders", change(v, v.table_ids[1], id, 2, {line(v.item_ids[0], 4, 100), line(v.item_ids[1], 2, 250)}));
  ASSERT_EQ(merged.status, 200) << merged.raw;
  EXPECT_EQ(merged.body["revision"], 3);
  EXPECT_EQ(merged.body["tableId"], t1);
  // 4 x 100 + 2 x 250 = 900, both terminals' changes together.
  EXPECT_DOUBLE_EQ(merged.body["totalAmount"].get<double>(), 900);
  // The update named this table, and since the name is ignored the table must not become occupied.
  EXPECT_EQ(table_of(v, v.table_ids[1])["status"], "EMPTY");
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id).body.size(), 1u);
}

TEST_F(OrderRevisions, APaidOrderIsClosedToChanges) {
  auto v = make_venue(super(), "Closed Corner");
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000003";
  ASSERT_EQ(v.staff.post("/orders", change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 1, 100)})).status, 201);
  ASSERT_EQ(v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CARD"}}).status, 200);
  auto paid = v.staff.get("/orders/" + id).body;
  // Creation gave revision 1 and payment raised it to 2, so base 1 is stale and base 2 is current.
  // Both get ORDER_CLOSED, which means that being paid is reported ahead of a stale revision.
  for (int base : {1, 2}) {
    auto r = v.staff.post("/orders", change(v, v.table_ids[0], id, base, {line(v.item_ids[1], 1, 250)}));
    ASSERT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.body["code"], "ORDER_CLOSED");
    EXPECT_EQ(r.body["message"], "This order is already paid.");
    EXPECT_EQ(r.body["order"], paid);
  }
  // Without a revision it stays the duplicate it always was, and the table stays free.
  auto legacy = change(v, v.table_ids[0], id, 0, {line(v.item_ids[1], 1, 250)});
  // With the id kept and the base gone, the post is taken as a create under an id already in use.
  // That conflict has no code, unlike the two above.
  legacy.erase("baseRevision");
  auto r = v.staff.post("/orders", legacy);
  EXPECT_EQ(r.status, 409);
  EXPECT_FALSE(r.body.contains("code")) << r.raw;
  EXPECT_EQ(v.staff.get("/orders/" + id).body, paid);
  EXPECT_EQ(table_of(v, v.table_ids[0])["status"], "EMPTY");
}

// Deleting an order must leave its id unusable. A terminal that was offline during the deletion
// may still send an update or a create for it, and neither may revive the order or occupy a table.
TEST_F(OrderRevisions, ADeletedOrderNeverComesBack) {
  auto v = make_venue(super(), "Gone Grill");
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000004";
  ASSERT_EQ(v.staff.post("/orders", change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 1, 100)})).status, 201);
  ASSERT_EQ(v.admin.del("/orders/" + id).status, 204);
  struct Case {
    const char* what;
    // An empty value means the body is sent without baseRevision at all, which is different from
    // sending 0.
    std::optional<int> base;
    // Index into the venue's tables. The case on table 1 shows that the refusal follows the order
    // id and not the table it was on.
    size_t table;
  };
  const std::vector<Case> cases = {
      {"update on the revision it had", 1, 0},
      {"create again", 0, 0},
      {"without revision", std::nullopt, 0},
      {"without revision on another table", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    // The 0 used for a missing base is only a filler that the next line erases again.
    auto body = change(v, v.table_ids[c.table], id, c.base.value_or(0), {line(v.item_ids[0], 2, 100)});
    if (!c.base) body.erase("baseRevision");
    auto r = v.staff.post("/orders", body);
    EXPECT_EQ(r.status, 409) << c.what;
    // Comparing the raw text also fixes the order of the members and shows that no order is
    // attached, as there is none left to merge with.
    EXPECT_EQ(r.raw, R"({"statusCode":409,"message":"This order was deleted.","error":"Conflict","code":"ORDER_GONE"})")
        << c.what;
  }
  EXPECT_EQ(v.staff.get("/orders/" + id).status, 404);
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id).body.size(), 0u);
  for (const auto& t : v.table_ids) EXPECT_EQ(table_of(v, t)["status"], "EMPTY");
  // Other error bodies keep their three members.
  EXPECT_EQ(v.staff.get("/orders/" + id).raw, R"({"statusCode":404,"message":"Order not found","error":"Not Found"})");
}

TEST_F(OrderRevisions, ANewOrderOnATableHoldingAnotherTerminalsOrderConflicts) {
  auto v = make_venue(super(), "Twin Terminals");
  const std::string first = "5c1d6a3e-0000-4000-8000-000000000005", second = "5c1d6a3e-0000-4000-8000-000000000006";
  ASSERT_EQ(v.staff.post("/orders", change(v, v.table_ids[0], first, 0, {line(v.item_ids[0], 1, 100)})).status, 201);
  // With base 0 the post conflicts whether or not it brings its own id. It is the base that
  // separates this from a plain replace by table.
  for (bool with_id : {true, false}) {
    auto body = change(v, v.table_ids[0], second, 0, {line(v.item_ids[1], 3, 250)});
    if (!with_id) body.erase("id");
    auto r = v.admin.post("/orders", body);
    ASSERT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.body["code"], "REVISION_CONFLICT");
    EXPECT_EQ(r.body["order"]["id"], first);
    // Revision 1 and the single unprinted line show that the refused posts did not touch the first
    // order.
    EXPECT_EQ(r.body["order"]["revision"], 1);
    EXPECT_EQ(quantities_and_printed(r.body["order"]), (std::vector<std::pair<int, int>>{{1, 0}}));
  }
  EXPECT_EQ(v.staff.get("/orders/" + second).status, 404);
  // Nothing consumed a bill number.
  auto next = v.staff.post("/orders", change(v, v.table_ids[1], second, 0, {line(v.item_ids[1], 1, 250)}));
  ASSERT_EQ(next.status, 201) << next.raw;
  // The first order took bill 1. Had the two refused posts each used up a number, this would be 4.
  EXPECT_EQ(next.body["billNumber"], 2);
}

TEST_F(OrderRevisions, ARetriedChangeAppliesOnce) {
  auto v = make_venue(super(), "Retry Rasoi");
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000007";
  auto create = change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 2, 100)});
  // The changeId marks all sends of one change as the same. The service answers a repeat from what
  // it kept the first time.
  create["changeId"] = "c-create-1";
  auto first = v.staff.post("/orders", create);
  ASSERT_EQ(first.status, 201) << first.raw;
  auto again = v.staff.post("/orders", create);
  // A create that found the order existing would conflict, so a second 201 with identical text can
  // only be the kept answer.
  EXPECT_EQ(again.status, 201) << again.raw;
  EXPECT_EQ(again.raw, first.raw);
  // A replace by table, retried: its lines are not applied on top of a later change.
  auto add = order_body(v, v.table_ids[0], {line(v.item_ids[0], 2, 100), line(v.item_ids[1], 1, 250)});
  add["changeId"] = "c-add-2";
  auto added = v.staff.post("/orders", add);
  ASSERT_EQ(added.status, 200);
  // The create left revision 1 and the replace 2, so this one builds on 2. It drops the first item
  // and leaves a single line of 5.
  auto later = change(v, v.table_ids[0], id, 2, {line(v.item_ids[1], 5, 250)});
  later["changeId"] = "c-later-3";
  auto applied = v.staff.post("/orders", later);
  ASSERT_EQ(applied.status, 200) << applied.raw;
  // Each retry answers exactly what it answered first.
  for (const auto& [retry, answer] :
       {std::pair{&create, &first}, std::pair{&add, &added}, std::pair{&later, &applied}}) {
    auto r = v.staff.post("/orders", *retry);
    EXPECT_EQ(r.status, answer->status) << r.raw;
    EXPECT_EQ(r.raw, answer->raw) << (*retry)["changeId"];
  }
  auto now = v.staff.get("/orders/" + id).body;
  EXPECT_EQ(now["revision"], 3);
  EXPECT_EQ(quantities_and_printed(now), (std::vector<std::pair<int, int>>{{5, 0}}));
  // A refused change is not recorded: sent again on the right revision, it applies.
  auto stale = change(v, v.table_ids[0], id, 1, {line(v.item_ids[0], 1, 100)});
  stale["changeId"] = "c-stale-4";
  EXPECT_EQ(v.staff.post("/orders", stale).status, 409);
  // The changeId stays the same while the base changes. If refusals were kept like answers, this
  // post would get the 409 again.
  stale["baseRevision"] = 3;
  auto fixed = v.staff.post("/orders", stale);
  EXPECT_EQ(fixed.status, 200);
  EXPECT_EQ(fixed.body["revision"], 4);
  // The same change from eight terminals at once: one order, one bill number, and no conflict with itself.
  auto burst = change(v, v.table_ids[1], "5c1d6a3e-0000-4000-8000-000000000011", 0, {line(v.item_ids[0], 1, 100)});
  burst["changeId"] = "c-burst-5";
  // One slot per thread, sized before the threads start, so each writes only its own element and
  // no lock is needed. They are read after the joins.
  std::vector<Reply> replies(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while threads run; the
  // other names outlive the joins.
  for (size_t i = 0; i < replies.size(); ++i)
    threads.emplace_back([&, i] { replies[i] = v.staff.post("/orders", burst); });
  for (auto& t : threads) t.join();
  std::set<std::string> ids;
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 201) << r.raw;  // every one answers the first answer
    EXPECT_EQ(r.raw, replies[0].raw);
    ids.insert(r.body["id"].get<std::string>());
    EXPECT_EQ(r.body["revision"], 1);
  }
  EXPECT_EQ(ids.size(), 1u);
  auto all = v.admin.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(all.body.size(), 2u);
  std::set<int> bills;
  for (auto& o : all.body) bills.insert(o["billNumber"].get<int>());
  // Bill 1 belongs to the order from the start of the test and bill 2 to the burst. Eight sends
  // used up a single number.
  EXPECT_EQ(bills, (std::set<int>{1, 2}));
  // Once its order is deleted, a retry still answers its first answer and brings nothing back.
  ASSERT_EQ(v.admin.del("/orders/" + *ids.begin()).status, 204);
  // The kept answer is looked up ahead of the deletion check: the same create without a changeId
  // would get ORDER_GONE.
  auto gone = v.staff.post("/orders", burst);
  EXPECT_EQ(gone.status, 201);
  EXPECT_EQ(gone.raw, replies[0].raw);
  EXPECT_EQ(v.staff.get("/orders/" + *ids.begin()).status, 404);
  EXPECT_EQ(table_of(v, v.table_ids[1])["status"], "EMPTY");
}

TEST_F(OrderRevisions, MalformedRevisionsAndChangeIdsAreRefused) {
  auto v = make_venue(super(), "Strict Sweets");
  const std::vector<std::pair<const char*, json>> bad = {
      {"baseRevision", -1}, {"baseRevision", 1.5},     {"baseRevision", "one"},     {"baseRevision", json::array()},
      {"changeId", ""},     {"changeId", "has space"}, {"changeId", "under_score"}, {"changeId", std::string(65, 'a')},
      {"changeId", 12},
  };
  // Each bad value is put alone into an otherwise valid body, so the 400 can only come from that
  // value.
  for (const auto& [key, value] : bad) {
    auto body = order_body(v, v.table_ids[0], {line(v.item_ids[0], 1, 100)});
    body[key] = value;
    EXPECT_EQ(v.staff.post("/orders", body).status, 400) << key << " " << value.dump();
  }
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id).body.size(), 0u);
  auto ok = order_body(v, v.table_ids[0], {line(v.item_ids[0], 1, 100)});
  // 64 characters is the longest changeId accepted; the list above refuses 65.
  ok["changeId"] = std::string(64, 'a');
  EXPECT_EQ(v.staff.post("/orders", ok).status, 201);
}

TEST_F(OrderRevisions, ConcurrentChangesOnOneRevisionHaveOneWinner) {
  auto v = make_venue(super(), "Race Rasoi Two");
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000008";
  ASSERT_EQ(v.staff.post("/orders", change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 1, 100)})).status, 201);
  std::vector<Reply> replies(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < replies.size(); ++i)
    threads.emplace_back([&, i] {
      // Quantities run from 2 to 9, so each thread's change can be told apart and none equals the
      // stored 1.
      replies[i] = v.staff.post("/orders",
                                change(v, v.table_ids[0], id, 1, {line(v.item_ids[0], static_cast<int>(i) + 2, 100)}));
    });
  for (auto& t : threads) t.join();
  int won = 0;
  json winner;
  for (const auto& r : replies) {
    if (r.status == 200) {
      ++won;
      winner = r.body;
    } else {
      EXPECT_EQ(r.status, 409) << r.raw;
      EXPECT_EQ(r.body["code"], "REVISION_CONFLICT");
    }
  }
  // Fatal, because without a winner the comparison below would run against a null json.
  ASSERT_EQ(won, 1);
  auto now = v.staff.get("/orders/" + id).body;
  // One step up from 1: the seven refused changes did not raise the revision.
  EXPECT_EQ(now["revision"], 2);
  EXPECT_EQ(now, winner);
  EXPECT_EQ(now["items"].size(), 1u);
}

TEST_F(OrderRevisions, LinesOfDeletedMenuItemsAreKept) {
  auto v = make_venue(super(), "Vanished Vada");
  auto gone = v.admin.post(
      "/menu-items",
      {{"name", "Vada"}, {"price", 40}, {"categoryId", v.category_id}, {"image", "🥯"}, {"restaurantId", v.id}});
  ASSERT_EQ(gone.status, 201);
  const std::string gone_id = gone.body["id"];
  // Created and then deleted, so the id was once on this venue's menu but no longer is. That is
  // what separates it from an id that never existed.
  ASSERT_EQ(v.admin.del("/menu-items/" + gone_id).status, 204);
  auto named = line(gone_id, 2, 40);
  named["name"] = "Vada";
  named["image"] = "🥯";
  named["category"] = "Snacks";
  // Has no name or price and an id this venue never had, so there is nothing to build a line from.
  auto bare = json{{"menuItemId", "never-on-the-menu"}, {"quantity", 1}};
  auto renamed = line(v.item_ids[0], 1, 100);
  renamed["name"] = "Not Dal";  // an item still on the menu keeps the menu's name
  // A dish the restaurant never had is refused: no client bills one at a price and name of its choosing.
  auto unknown = v.staff.post("/orders", order_body(v, v.table_ids[0], {named, bare, renamed}));
  EXPECT_EQ(unknown.status, 400) << unknown.raw;
  // One unknown line refuses the whole order; the two acceptable lines beside it are not stored
  // either.
  EXPECT_EQ(v.staff.get("/orders?restaurantId=" + v.id).body.size(), 0u);
  auto r = v.staff.post("/orders", order_body(v, v.table_ids[0], {named, renamed}));
  ASSERT_EQ(r.status, 201) << r.raw;
  const auto& items = r.body["items"];
  ASSERT_EQ(items.size(), 2u);
  struct Expect {
    std::string name, image, category_id, category;
    double price;
  };
  // The deleted item takes its values from the sent line, and its category id is empty because
  // only a category name was sent. The item still on the menu takes them from the menu, so the
  // sent "Not Dal" is dropped.
  const std::vector<Expect> expected = {
      {"Vada", "🥯", "", "Snacks", 40},
      {"Dal", "🍛", v.category_id, "Mains", 100},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(items[i]["name"], e.name) << i;
    EXPECT_EQ(items[i]["menuItem"]["name"], e.name) << i;
    EXPECT_EQ(items[i]["menuItem"]["image"], e.image) << i;
    EXPECT_EQ(items[i]["menuItem"]["category"]["id"], e.category_id) << i;
    EXPECT_EQ(items[i]["menuItem"]["category"]["name"], e.category) << i;
    EXPECT_DOUBLE_EQ(items[i]["price"].get<double>(), e.price) << i;
  }
  // 2 x 40 + 1 x 100 = 180.
  EXPECT_DOUBLE_EQ(r.body["totalAmount"].get<double>(), 180);  // Vada x2 and Dal
  // Deleting the category takes its items with it; their lines are still accepted.
  ASSERT_EQ(v.admin.del("/categories/" + v.category_id).status, 204);
  auto dal = line(v.item_ids[0], 1, 100);
  dal["name"] = "Dal";
  dal["category"] = "Mains";
  auto after = v.staff.post("/orders", order_body(v, v.table_ids[1], {dal}));
  ASSERT_EQ(after.status, 201) << after.raw;
  EXPECT_EQ(after.body["items"][0]["menuItem"]["name"], "Dal");
  EXPECT_EQ(after.body["items"][0]["menuItem"]["category"]["name"], "Mains");
  // Sizes count characters: 120 two-byte letters fit, 121 do not; wrong types are refused.
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "é";
  const std::vector<std::pair<const char*, json>> fields = {
      {"name", accents},
      {"name", accents + "é"},
      {"category", std::string(121, 'c')},
      {"image", std::string(2048, 'i')},
      {"image", std::string(2049, 'i')},
      {"name", 7},
  };
  // Paired by index with the fields above. Accepted posts give 200 and not 201 because the table
  // still holds the order placed just before, which each of them replaces.
  const std::vector<int> statuses = {200, 400, 400, 200, 400, 400};
  for (size_t i = 0; i < fields.size(); ++i) {
    auto l = line(gone_id, 1, 40);
    l[fields[i].first] = fields[i].second;
    auto reply = v.staff.post("/orders", order_body(v, v.table_ids[1], {l}));
    // The reply is cut to 200 bytes since it may repeat an image of 2048 characters.
    EXPECT_EQ(reply.status, statuses[i]) << fields[i].first << " #" << i << " " << reply.raw.substr(0, 200);
  }
}

TEST_F(OrderRevisions, OrdersOnADeletedTableWaitForATransfer) {
  auto v = make_venue(super(), "Moved Mahal");
  const std::string lost = add_table(v, "9");
  // The table is deleted before any order names it, so the order below arrives for a table that is
  // already gone.
  ASSERT_EQ(v.admin.del("/tables/" + lost).status, 204);
  // Taken offline on table 9 before its deletion reached the terminal.
  const std::string id = "5c1d6a3e-0000-4000-8000-000000000009";
  auto r = v.staff.post("/orders", change(v, lost, id, 0, {line(v.item_ids[0], 2, 100)}));
  ASSERT_EQ(r.status, 201) << r.raw;
  EXPECT_EQ(r.body["status"], "PENDING");
  EXPECT_EQ(r.body["revision"], 1);
  // The number comes from what is remembered of the deleted table; the request sends only its id.
  EXPECT_EQ(r.body["tableNumber"], "9");
  EXPECT_EQ(r.body["needsTable"], true);
  EXPECT_EQ(v.staff.get("/orders/" + id).body, r.body);
  EXPECT_TRUE(table_of(v, lost).is_null());  // not brought back
  // A second terminal's order for the same table meets the first, as on any table.
  auto other = v.admin.post("/orders",
                            change(v, lost, "5c1d6a3e-0000-4000-8000-000000000010", 0, {line(v.item_ids[1], 1, 250)}));
  ASSERT_EQ(other.status, 409) << other.raw;
  EXPECT_EQ(other.body["code"], "REVISION_CONFLICT");
  EXPECT_EQ(other.body["order"]["id"], id);
  // Sent without a base, so it replaces by table as on a live one, and the open order keeps its
  // id.
  auto replaced = v.admin.post("/orders", order_body(v, lost, {line(v.item_ids[1], 1, 250)}));
  ASSERT_EQ(replaced.status, 200) << replaced.raw;
  EXPECT_EQ(replaced.body["id"], id);
  EXPECT_EQ(replaced.body["revision"], 2);
  EXPECT_EQ(replaced.body["needsTable"], true);
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id + "&status=PENDING").body.size(), 1u);
  // Moved to an empty table it is an ordinary order again.
  ASSERT_EQ(v.staff.post("/orders", order_body(v, v.table_ids[0], {line(v.item_ids[0], 1, 100)})).status, 201);
  // The target was occupied just above. The refused transfer must leave the order at revision 2
  // and still waiting.
  EXPECT_EQ(v.staff.post("/orders/" + id + "/transfer", {{"newTableId", v.table_ids[0]}}).status, 409);
  auto moved = v.staff.post("/orders/" + id + "/transfer", {{"newTableId", v.table_ids[1]}});
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(moved.body["tableId"], v.table_ids[1]);
  EXPECT_EQ(moved.body["tableNumber"], "2");
  // 1 from the create, 2 from the replace and 3 from this transfer; the refused one added nothing.
  EXPECT_EQ(moved.body["revision"], 3);
  EXPECT_FALSE(moved.body.contains("needsTable"));
  EXPECT_EQ(table_of(v, v.table_ids[1])["currentOrderId"], id);
  // A paid order on a deleted table needs none either.
  auto late = v.staff.post("/orders", order_body(v, lost, {line(v.item_ids[0], 1, 100)}));
  // 201 and not 200: the first order has moved away, so the deleted table holds no open order to
  // replace.
  ASSERT_EQ(late.status, 201);
  EXPECT_EQ(late.body["needsTable"], true);
  auto paid =
      v.staff.post("/orders/" + late.body["id"].get<std::string>() + "/complete-payment", {{"paymentMethod", "CASH"}});
  ASSERT_EQ(paid.status, 200);
  EXPECT_FALSE(paid.body.contains("needsTable"));
  // A table that never existed, or another restaurant's, is still unknown.
  auto elsewhere = make_venue(super(), "Elsewhere Eatery");
  const std::string foreign = add_table(elsewhere, "5");
  ASSERT_EQ(elsewhere.admin.del("/tables/" + foreign).status, 204);
  // A deleted table is remembered only for its own restaurant, so another venue's deleted table is
  // treated like an id that never existed.
  for (const std::string& table : {std::string("never-a-table"), foreign}) {
    auto unknown = v.staff.post("/orders", order_body(v, table, {line(v.item_ids[0], 1, 100)}));
    EXPECT_EQ(unknown.status, 404) << table;
    EXPECT_EQ(unknown.body["message"], "Table not found");
  }
}

TEST_F(OrderRevisions, KitchenTicketsMarkTheQuantitiesTheyCovered) {
  auto v = make_venue(super(), "Ticket Tiffin");
  const std::string dal = v.item_ids[0], biryani = v.item_ids[1];
  // Items named twice stay separate entries in the body, so adding them up is left to the service.
  auto ticket = [](std::vector<std::pair<std::string, int>> lines) {
    json items = json::array();
    for (auto& [item, q] : lines) items.push_back({{"menuItemId", item}, {"quantity", q}});
    return json{{"items", items}};
  };
  using Printed = std::vector<int>;
  struct Case {
    const char* what;
    std::vector<std::optional<json>> tickets;  // nullopt: no body at all
    Printed printed;                           // lines: dal x3, biryani x2, dal x2
    // Starts at 1 when the order is placed and rises by one for each ticket that raises some
    // printed quantity.
    int revision;
  };
  // A ticket without an items member covers everything, while an empty items array covers nothing.
  // A quantity is the total printed for that item so far, not an addition: 3 and then 1 stays at
  // 3. It fills the item's lines in order, so 4 dal mark 3 on the first line and 1 on the third.
  // With 99 the two lines stop at 3 and 2 and the rest is dropped.
  const std::vector<Case> cases = {
      {"no body", {std::nullopt}, {3, 2, 2}, 2},
      {"empty object", {json::object()}, {3, 2, 2}, 2},
      {"no lines", {json{{"items", json::array()}}}, {0, 0, 0}, 1},
      {"part of the first line", {ticket({{dal, 2}})}, {2, 0, 0}, 2},
      {"spills to the next line of the item", {ticket({{dal, 4}})}, {3, 0, 1}, 2},
      {"more than ordered", {ticket({{dal, 99}})}, {3, 0, 2}, 2},
      {"unknown item ignored", {ticket({{biryani, 1}, {"not-in-order", 5}})}, {0, 1, 0}, 2},
      {"an item named twice adds up", {ticket({{dal, 1}, {dal, 2}})}, {3, 0, 0}, 2},
      {"never lowers", {ticket({{dal, 3}}), ticket({{dal, 1}})}, {3, 0, 0}, 2},
      {"a second ticket adds the rest", {ticket({{dal, 3}}), std::nullopt}, {3, 2, 2}, 3},
  };
  for (const auto& c : cases) {
    auto placed = v.staff.post(
        "/orders", order_body(v, v.table_ids[0], {line(dal, 3, 100), line(biryani, 2, 250), line(dal, 2, 100)}));
    ASSERT_EQ(placed.status, 201) << placed.raw;
    const std::string id = placed.body["id"];
    Reply last;
    // Only the last reply is kept, as it shows the combined effect of the case's tickets. An empty
    // value goes through raw to send a truly empty body, and raw needs the /api prefix written
    // out.
    for (const auto& t : c.tickets)
      last = t ? v.staff.post("/orders/" + id + "/kot-printed", *t)
               : v.staff.raw("POST", "/api/orders/" + id + "/kot-printed", "");
    ASSERT_EQ(last.status, 200) << c.what << " " << last.raw;
    Printed got;
    for (auto& [q, p] : quantities_and_printed(last.body)) got.push_back(p);
    EXPECT_EQ(got, c.printed) << c.what;
    EXPECT_EQ(last.body["revision"], c.revision) << c.what;
    // Frees the table for the next case. With the order still open, the next post would replace it
    // and answer 200 where 201 is asserted.
    ASSERT_EQ(v.admin.del("/orders/" + id, {{"voidReason", "Next case"}}).status, 204);
  }
  // Malformed tickets change nothing.
  auto placed = v.staff.post("/orders", order_body(v, v.table_ids[0], {line(dal, 3, 100)}));
  const std::string path = "/orders/" + placed.body["id"].get<std::string>() + "/kot-printed";
  const std::vector<json> bad = {
      json{{"items", "all"}},
      json{{"items", {1}}},
      json{{"items", {{{"quantity", 1}}}}},
      json{{"items", {{{"menuItemId", dal}}}}},
      json{{"items", {{{"menuItemId", dal}, {"quantity", -1}}}}},
      json{{"items", {{{"menuItemId", dal}, {"quantity", 1.5}}}}},
      json{{"items", {{{"menuItemId", "bad id!"}, {"quantity", 1}}}}},
      json::array(),
  };
  for (const auto& b : bad) EXPECT_EQ(v.staff.post(path, b).status, 400) << b.dump();
  // Broken text cannot be held in a json value, so it is sent raw.
  EXPECT_EQ(v.staff.raw("POST", "/api" + path, "{not json").status, 400);
  // Cuts the suffix off the ticket path to get back the path of the order itself.
  auto after = v.staff.get(path.substr(0, path.size() - std::string("/kot-printed").size())).body;
  EXPECT_EQ(after["revision"], 1);
  EXPECT_EQ(after["items"][0]["kotPrintedQuantity"], 0);
}

// Uses its own processes and not the fixture, because it stops the service and takes its schema
// apart.
TEST(OrderRevisionsUpgrade, OrdersKeptFromBeforeRevisionsStartAtOne) {
  ServiceProcess first(ServiceProcess::Options{});
  auto v = make_venue(sign_in(first.port(), kSuperEmail, kSuperPassword), "Upgrade Udupi");
  auto placed = v.staff.post("/orders", order_body(v, v.table_ids[0], {line(v.item_ids[0], 1, 100)}));
  ASSERT_EQ(placed.status, 201);
  const std::string id = placed.body["id"];
  // The service has to be down before the schema is altered under it.
  first.stop();
  {
    // Back to the schema of the release before revisions.
    auto db = db::Database::open(first.db_url());
    db::write_tx(*db, [](db::Connection& c) {
      // Each group drops what a migration added and also deletes that migration's row, so the next
      // start runs it again. The two belong together: a drop alone would leave the schema
      // incomplete, and a deleted row alone would run the migration on columns or tables that
      // still exist.
      for (const char* sql :
           {"ALTER TABLE orders DROP COLUMN revision", "DROP TABLE deleted_orders", "DROP TABLE deleted_tables",
            "DROP TABLE applied_changes", "DELETE FROM schema_migrations WHERE version = 3",
            "DROP TABLE coupon_history", "ALTER TABLE orders DROP COLUMN coupon_percentage",
            "DELETE FROM schema_migrations WHERE version = 7", "DROP TABLE order_voids",
            "ALTER TABLE restaurants DROP COLUMN staff_may_void", "DELETE FROM schema_migrations WHERE version = 10",
            "ALTER TABLE order_items DROP COLUMN note", "ALTER TABLE restaurants DROP COLUMN quick_notes",
            "ALTER TABLE orders DROP COLUMN payments", "DELETE FROM schema_migrations WHERE version = 11"})
        c.execute_script(sql);
    });
  }
  // Started on the same database and data directory, so it finds the order placed through the
  // first process.
  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  // The sessions inside v belong to the stopped process. From here on, v only supplies ids and
  // e-mail addresses.
  auto staff = sign_in(second.port(), v.staff_email, "staff-pass");
  auto admin = sign_in(second.port(), v.admin_email, "owner-pass");
  auto kept = staff.get("/orders/" + id);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  EXPECT_EQ(kept.body["revision"], 1);
  // Base 1 being accepted shows that the revision given to an old order works for the conflict
  // check as well as for display.
  auto changed = staff.post("/orders", change(v, v.table_ids[0], id, 1, {line(v.item_ids[1], 1, 250)}));
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(changed.body["revision"], 2);
  // The upgraded database keeps keyed changes with their answers.
  auto marked = staff.raw("POST", "/api/orders/" + id + "/kot-printed", "", {{"Idempotency-Key", "after-upgrade"}});
  ASSERT_EQ(marked.status, 200) << marked.raw;
  EXPECT_EQ(staff.raw("POST", "/api/orders/" + id + "/kot-printed", "", {{"Idempotency-Key", "after-upgrade"}}).raw,
            marked.raw);
  ASSERT_EQ(admin.del("/orders/" + id, {{"voidReason", "After the upgrade"}}).status, 204);
  // The ticket raised the revision to 3, so this base is the one the order had when deleted.
  // ORDER_GONE shows that the upgraded database remembers deletions too.
  EXPECT_EQ(staff.post("/orders", change(v, v.table_ids[0], id, 3, {line(v.item_ids[1], 1, 250)})).body["code"],
            "ORDER_GONE");
}

}  // namespace
}  // namespace zk::test

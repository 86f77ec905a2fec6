// Keyed order changes as an offline terminal replays them: a repeat of a key answers its first answer and
// changes nothing, a key reused for another change is refused, duplicates sent at once apply once, keys are
// kept a week; payments name what was collected; coupons apply as they were when the order was taken.
#include <chrono>
#include <functional>
#include <thread>

#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Replays keyed order changes against the HTTP API and compares answers and stored state byte for
// byte. open_floor() makes a venue with two open orders, change() and keyed() build the requests
// sent to it, and snapshot() shows whether a request changed anything. The KeyedChanges tests
// share one service process and database, so each makes its own venues and order ids instead of
// relying on an empty database. The two tests at the end start their own processes, because they
// stop the service, edit its database and start a second process on the same data.
// set_coupon_history() and age_keys() write to the database directly to shift stored times.
struct KeyedTag {
  static std::vector<std::string> args() { return {}; }
};
using KeyedChanges = SharedServiceTest<KeyedTag>;

// Compared with the raw answer text, so the field order and the spacing are part of what the tests
// pin down.
constexpr const char* kKeyReused =
    R"({"statusCode":409,"message":"This change id was already used for another change","error":"Conflict"})";

// The price travels with the line as the terminal knew it; the tests send 100 for item_ids[0] and
// 250 for item_ids[1], the prices make_venue() gives them.
json line(const std::string& item, int quantity, double price) {
  return {{"menuItemId", item}, {"quantity", quantity}, {"price", price}};
}

// A change as a terminal sends it: addressed by id, made on a known revision.
json change(const Venue& v, const std::string& table_id, const std::string& id, std::int64_t base, json items) {
  // Base revision 0 goes with an order the service does not have yet and answers 201. A placed
  // order stands at revision 1, so its first update is sent with base 1.
  return {{"restaurantId", v.id}, {"tableId", table_id}, {"id", id}, {"baseRevision", base}, {"items", items}};
}

// A request carrying an Idempotency-Key.
Reply keyed(const Api& api, const std::string& method, const std::string& path, const std::optional<json>& body,
            const std::string& key) {
  // The path is given without "/api", as for the other Api calls, and the prefix is added here
  // because raw() is handed the full path. A missing body is sent as an empty string, not as an
  // empty JSON object.
  return api.raw(method, "/api" + path, body ? body->dump() : "", {{"Idempotency-Key", key}});
}

// Returns the id of the new table. It uses EXPECT because gtest's ASSERT macros only work in
// functions returning void, so a refusal is reported here and the test goes on to read the id.
std::string add_table(const Venue& v, const std::string& number) {
  auto r = v.admin.post("/tables", {{"number", number}, {"restaurantId", v.id}});
  EXPECT_EQ(r.status, 201) << r.raw;
  return r.body["id"].get<std::string>();
}

// Everything a change could touch: the restaurant's orders (with their revisions) and its tables.
std::string snapshot(const Venue& v) {
  // The raw texts are joined, so a difference in any listed field shows up. Two snapshots can be
  // compared only within the same venue.
  return v.admin.get("/orders?restaurantId=" + v.id).raw + v.admin.get("/tables?restaurantId=" + v.id).raw;
}

// Formats a time as UTC with milliseconds, the form sent as takenAt. The value is cut to whole
// milliseconds, then split: 1700000000123 gives 1700000000 s and 123 ms, hence
// 2023-11-14T22:13:20.123Z. The split assumes a time after 1970, since a negative remainder would
// spoil the last field.
std::string iso(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// Two open orders (A on the first table, B on the second) and an empty third table.
struct Floor {
  Venue v;
  std::string a, b, spare;
};

// Builds a floor whose order ids derive from `n`. Each floor takes two consecutive numbers, so
// floors made on the same service need different values of `n`; otherwise an id would name an
// order of another venue.
Floor open_floor(const Api& super, const std::string& name, int n) {
  Floor f{make_venue(super, name), "", "", ""};
  // The base has twelve digits, the length of the last group of a UUID, and small values of `n`
  // keep it so: n = 50 gives ...100000000100 for A and ...100000000101 for B.
  f.a = "7e5a0000-0000-4000-8000-" + std::to_string(100000000000 + n * 2);
  f.b = "7e5a0000-0000-4000-8000-" + std::to_string(100000000001 + n * 2);
  f.spare = add_table(f.v, "3");
  // Both orders are placed without a key and end at revision 1, which the later changes use as
  // their base. A comes to 200 before tax and B to 250.
  EXPECT_EQ(f.v.staff.post("/orders", change(f.v, f.v.table_ids[0], f.a, 0, {line(f.v.item_ids[0], 2, 100)})).status,
            201);
  EXPECT_EQ(f.v.staff.post("/orders", change(f.v, f.v.table_ids[1], f.b, 0, {line(f.v.item_ids[1], 1, 250)})).status,
            201);
  return f;
}

// One kind of change, described so that it can be aimed at whichever order id is passed in: A for
// the first send and the repeats, B for the key reused on another order, and an order of another
// venue.
struct RouteCase {
  const char* what;
  std::string method;
  std::function<std::string(const std::string& order)> path;
  // Answers no value for a route that takes no body. The floor is passed in because some bodies
  // need its table or item ids.
  std::function<std::optional<json>(const Floor&, const std::string& order)> body;
  // Expected from the first send; the repeats must then match that first answer.
  int status;
  const char* other_route;  // another change of the same order, for the key reused on another route
};

std::vector<RouteCase> route_cases() {
  // Makes a path function for a route below /orders/<id>. The lambda keeps only the pointer to the
  // suffix, which is fine for the string literals used here but would dangle for a temporary
  // string.
  auto on = [](const char* suffix) { return [suffix](const std::string& id) { return "/orders/" + id + suffix; }; };
  return {
      {"update by id", "POST", [](const std::string&) { return std::string("/orders"); },
       [](const Floor& f, const std::string& id) -> std::optional<json> {
         // The body names the table its order already sits on, so the case changes the items and
         // does not also ask for a move.
         const bool is_a = id == f.a;
         return change(f.v, f.v.table_ids[is_a ? 0 : 1], id, 1, {line(f.v.item_ids[0], 5, 100)});
       },
       200, "/kot-printed"},
      {"payment", "POST", on("/complete-payment"),
       [](const Floor&, const std::string&) -> std::optional<json> {
         return json{{"paymentMethod", "UPI"}};
       },
       200, "/kot-printed"},
      {"kitchen mark", "POST", on("/kot-printed"),
       [](const Floor&, const std::string&) -> std::optional<json> { return std::nullopt; }, 200, "/complete-payment"},
      {"transfer", "POST", on("/transfer"),
       [](const Floor& f, const std::string&) -> std::optional<json> {
         return json{{"newTableId", f.spare}};
       },
       200, "/kot-printed"},
      {"status", "PATCH", on("/status"),
       [](const Floor&, const std::string&) -> std::optional<json> {
         return json{{"status", "COMPLETED"}};
       },
       200, "/kot-printed"},
      {"delete", "DELETE", on(""), [](const Floor&, const std::string&) -> std::optional<json> { return std::nullopt; },
       204, "/kot-printed"},
  };
}

// Runs each route through the same steps: send with a key, let the order move on, repeat twice,
// then reuse the key on B and finally in another venue. The steps build on each other, since the
// repeat proves something only once the current state differs from the first answer.
TEST_F(KeyedChanges, ARepeatAnswersTheFirstAnswerAndChangesNothing) {
  int n = 0;
  for (const auto& c : route_cases()) {
    SCOPED_TRACE(c.what);
    // The name takes `n` before the increment and the key takes it after, so the first case has
    // floor 0 and key "k-1-first". The second venue below uses 100 + n, clear of the ids made
    // here.
    auto f = open_floor(super(), std::string("Repeat ") + c.what, n++);
    const std::string key = std::string("k-") + std::to_string(n) + "-first";
    auto first = keyed(f.v.admin, c.method, c.path(f.a), c.body(f, f.a), key);
    ASSERT_EQ(first.status, c.status) << first.raw;
    // A 204 has no body to compare, so the delete case skips this.
    if (c.status == 200) {
      EXPECT_EQ(first.body, f.v.admin.get("/orders/" + f.a).body);
    }
    // The order moves on meanwhile: changed again while open, else deleted (dishes the kitchen has go with a
    // reason).
    auto now = f.v.admin.get("/orders/" + f.a);
    // The update, kitchen mark and transfer cases leave the order PENDING and take this branch.
    // Payment and status complete it, so it is deleted instead. After the delete case the order is
    // no longer found and neither branch runs.
    if (now.status == 200 && now.body["status"] == "PENDING") {
      // The table and revision come from the order just read, because a transfer has moved it and
      // each change has raised its revision; fixed values would be refused in some cases.
      auto moved = change(f.v, now.body["tableId"], f.a, now.body["revision"], {line(f.v.item_ids[1], 3, 250)});
      moved["voidReason"] = "Moved on";
      ASSERT_EQ(f.v.admin.post("/orders", moved).status, 200);
    } else if (now.status == 200) {
      ASSERT_EQ(f.v.admin.del("/orders/" + f.a, {{"voidReason", "Moved on"}}).status, 204);
    }
    // Taken after the order moved on, so a repeat that applied the change again would show up as a
    // difference.
    const std::string before = snapshot(f.v);
    for (int round = 0; round < 2; ++round) {
      auto repeat = keyed(f.v.admin, c.method, c.path(f.a), c.body(f, f.a), key);
      EXPECT_EQ(repeat.status, first.status) << repeat.raw;
      // Equal raw text shows that the kept answer is sent back, not one built from the order as it
      // now stands.
      EXPECT_EQ(repeat.raw, first.raw);
    }
    EXPECT_EQ(snapshot(f.v), before);
    // The key reused for another order, or another change of the same order, is refused; B is untouched.
    const std::string b_before = f.v.admin.get("/orders/" + f.b).raw;
    // For "update by id" the path is /orders for both orders, so only the body tells this request
    // from the first one. The refusal therefore depends on more than the method and path.
    auto other_order = keyed(f.v.admin, c.method, c.path(f.b), c.body(f, f.b), key);
    EXPECT_EQ(other_order.status, 409);
    EXPECT_EQ(other_order.raw, kKeyReused);
    auto other_route = keyed(f.v.admin, "POST", "/orders/" + f.b + c.other_route, json{{"paymentMethod", "CASH"}}, key);
    EXPECT_EQ(other_route.raw, kKeyReused);
    EXPECT_EQ(f.v.admin.get("/orders/" + f.b).raw, b_before);
    // Keys belong to their restaurant: another one may use the same key for its own change.
    auto elsewhere = open_floor(super(), std::string("Elsewhere ") + c.what, 100 + n);
    EXPECT_EQ(keyed(elsewhere.v.admin, c.method, c.path(elsewhere.a), c.body(elsewhere, elsewhere.a), key).status,
              c.status);
  }
}

// Follows one order through a refused and a retried transfer, malformed keys, and a key given in
// two places. The revisions matter: A is placed at 1 and the transfer that succeeds makes it 2,
// which is the base used for the placement further down.
TEST_F(KeyedChanges, RefusalsAreNotKeptAndMalformedKeysAreRefused) {
  auto f = open_floor(super(), "Judged Again", 50);
  const std::string pay = "/orders/" + f.a + "/complete-payment";
  // A refused transfer (the table is taken), retried with the same key once the table is free, applies.
  const std::string move = "/orders/" + f.a + "/transfer";
  auto taken = keyed(f.v.staff, "POST", move, json{{"newTableId", f.v.table_ids[1]}}, "move-1");
  ASSERT_EQ(taken.status, 409) << taken.raw;
  EXPECT_EQ(taken.body["message"], "The target table is not empty");
  // B moves to the spare table without a key, which frees the second table and leaves "move-1"
  // used only by the refused attempt.
  ASSERT_EQ(f.v.staff.post("/orders/" + f.b + "/transfer", {{"newTableId", f.spare}}).status, 200);
  auto moved = keyed(f.v.staff, "POST", move, json{{"newTableId", f.v.table_ids[1]}}, "move-1");
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(moved.body["tableId"], f.v.table_ids[1]);
  const std::string before = snapshot(f.v);
  // Covers an empty key, characters outside the permitted set, and 65 characters, one above the
  // limit. The payment itself would be valid, so the key is the only reason to refuse it.
  for (const std::string& bad : {std::string(""), std::string("has space"), std::string("under_score"),
                                 std::string(65, 'k'), std::string("k1,k2")}) {
    auto r = keyed(f.v.staff, "POST", pay, json{{"paymentMethod", "CASH"}}, bad);
    EXPECT_EQ(r.status, 400) << "'" << bad << "'";
    EXPECT_EQ(r.body["message"], "Idempotency-Key must be 1 to 64 letters, digits or '-'");
  }
  // On a placement the header and changeId are one key: both given, they must agree.
  auto both = change(f.v, f.v.table_ids[1], f.a, 2, {line(f.v.item_ids[0], 1, 100)});
  both["changeId"] = "one-key";
  EXPECT_EQ(keyed(f.v.staff, "POST", "/orders", both, "another-key").status, 400);
  EXPECT_EQ(snapshot(f.v), before);
  auto agreed = keyed(f.v.staff, "POST", "/orders", both, "one-key");
  ASSERT_EQ(agreed.status, 200) << agreed.raw;
  both.erase("changeId");
  // The base revision is still 2 although the order has moved past it. The call succeeds only
  // because the key is recognised before the revision is judged, and it finds the key first given
  // in both places.
  auto same_key = keyed(f.v.staff, "POST", "/orders", both, "one-key");
  EXPECT_EQ(same_key.raw, agreed.raw);
  // A key of 64 characters is the longest permitted, so the answer is 409 for the stale base and
  // not 400 for the key.
  EXPECT_EQ(keyed(f.v.staff, "POST", "/orders", both, std::string(64, 'k')).status, 409);  // base revision moved
}

// Sends the same keyed change from several threads at once and checks that they all get one answer
// and that the order moved by one revision only.
TEST_F(KeyedChanges, DuplicatesSentAtOnceApplyOnce) {
  struct Case {
    const char* what;
    std::function<Reply(const Floor&, const std::string& key)> send;
  };
  const std::vector<Case> cases = {
      {"update on a revision",
       [](const Floor& f, const std::string& key) {
         // Based on revision 1, so a second application would either be refused for its stale base
         // or raise the revision to 3; both would fail the checks below.
         return keyed(
             f.v.staff, "POST", "/orders",
             change(f.v, f.v.table_ids[0], f.a, 1, {line(f.v.item_ids[0], 2, 100), line(f.v.item_ids[1], 1, 250)}),
             key);
       }},
      {"transfer",
       [](const Floor& f, const std::string& key) {
         return keyed(f.v.staff, "POST", "/orders/" + f.a + "/transfer", json{{"newTableId", f.spare}}, key);
       }},
      {"payment",
       [](const Floor& f, const std::string& key) {
         // The amount must match the bill: 2 x 100 = 200, and the default GST of 5% makes it 210.
         return keyed(f.v.staff, "POST", "/orders/" + f.a + "/complete-payment",
                      json{{"paymentMethod", "CASH"}, {"amount", 210}}, key);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = open_floor(super(), std::string("Burst ") + c.what, 200 + n++);
    // Sized before the threads start, so each writes its own element and no lock is needed;
    // growing the vector meanwhile would move the elements.
    std::vector<Reply> replies(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run. The floor
    // and the case are captured by reference and outlive the join.
    for (size_t i = 0; i < replies.size(); ++i) threads.emplace_back([&, i] { replies[i] = c.send(f, "burst-1"); });
    // The joins come before the first ASSERT, which returns from the test when it fails;
    // destroying threads that are still joinable would end the whole test program.
    for (auto& t : threads) t.join();
    ASSERT_EQ(replies[0].status, 200) << replies[0].raw;
    for (const auto& r : replies) EXPECT_EQ(r.raw, replies[0].raw);
    auto now = f.v.admin.get("/orders/" + f.a).body;
    EXPECT_EQ(now["revision"], 2);
    EXPECT_EQ(now, replies[0].body);
  }
  // Closed once, however many terminals send it.
  auto paid = open_floor(super(), "Burst ledger", 300);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      keyed(paid.v.staff, "PATCH", "/orders/" + paid.a + "/status", json{{"status", "COMPLETED"}}, "close-1");
    });
  for (auto& t : threads) t.join();
  // The replies were not kept, so the outcome is read from the list: one completed order, at
  // revision 2 after its placement and a single close.
  auto completed = paid.v.admin.get("/orders?restaurantId=" + paid.v.id + "&status=COMPLETED").body;
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0]["revision"], 2);
}

// Places the same order for each case and pays it with a different amount. The total is compared
// to the paisa, so 472.51 against 472.50 is a conflict with 409, while an amount that is malformed
// is refused with 400.
TEST_F(KeyedChanges, APaymentCompletesOnlyTheAmountCollected) {
  auto v = make_venue(super(), "Collected Curry");  // GST 5%
  struct Case {
    const char* what;
    // Held as JSON so that a case can send a number or a text; with no value the field is left out
    // of the request.
    std::optional<json> amount;
    int status;
  };
  // The order: 2 x Dal 100 + Biryani 250 = 450, with GST 472.50.
  const std::vector<Case> cases = {
      {"no amount: as before", std::nullopt, 200},
      {"the net", 472.5, 200},
      {"the net as text", "472.50", 200},
      {"short", 105, 409},
      {"over", 472.51, 409},
      {"three decimals", 472.505, 400},
      {"negative", -1, 400},
      {"not a number", "all", 400},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two digits from 10 upwards complete the twelve of the last group, giving ...000000000510 for
    // the first case, so no order id is used twice.
    const std::string id = "7e5a0000-0000-4000-8000-0000000005" + std::to_string(10 + n++);
    auto placed = v.staff.post(
        "/orders", change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 2, 100), line(v.item_ids[1], 1, 250)}));
    ASSERT_EQ(placed.status, 201) << placed.raw;
    ASSERT_EQ(v.staff.post("/orders/" + id + "/kot-printed").status, 200);  // revision 2
    json body{{"paymentMethod", "CASH"}, {"revision", 2}};
    if (c.amount) body["amount"] = *c.amount;
    auto r = v.staff.post("/orders/" + id + "/complete-payment", body);
    ASSERT_EQ(r.status, c.status) << r.raw;
    auto now = v.staff.get("/orders/" + id).body;
    EXPECT_EQ(now["status"], c.status == 200 ? "COMPLETED" : "PENDING");
    if (c.status == 409) {
      EXPECT_EQ(r.body["error"], "Conflict");
      EXPECT_EQ(r.body["code"], "AMOUNT_MISMATCH");
      // Only the two 409 cases get here, with 105 and 472.51, so the message needs just these two
      // texts.
      const double collected = c.amount->get<double>();
      EXPECT_EQ(r.body["message"],
                std::string("Paid ₹") + (collected == 105 ? "105.00" : "472.51") +
                    " offline; the bill is now ₹472.50. Collect the difference or correct the order.");
      EXPECT_DOUBLE_EQ(r.body["collectedAmount"].get<double>(), collected);
      EXPECT_DOUBLE_EQ(r.body["orderTotal"].get<double>(), 472.5);
      EXPECT_EQ(r.body["revision"], 2);
      EXPECT_EQ(now["revision"], 2);
      EXPECT_EQ(now["paymentMethod"], nullptr);
    }
    if (c.status != 200) {
      // An unpaid order would keep the table occupied for the next case. A reason is given because
      // its dishes were already marked as printed for the kitchen.
      ASSERT_EQ(v.admin.del("/orders/" + id, {{"voidReason", "Next case"}}).status, 204);
    }
  }
  // Figures in lakhs are grouped the Indian way; a refused keyed payment is judged again once the bill is right.
  const std::string big = "7e5a0000-0000-4000-8000-000000000599";
  // 1000 x 100 = 100000 and 5% GST adds 5000, so the bill is 105000, written ₹1,05,000.00.
  ASSERT_EQ(v.staff.post("/orders", change(v, v.table_ids[1], big, 0, {line(v.item_ids[0], 1000, 100)})).status, 201);
  const std::string pay = "/orders/" + big + "/complete-payment";
  auto refused = keyed(v.staff, "POST", pay, json{{"paymentMethod", "UPI"}, {"amount", 100000}}, "pay-big");
  ASSERT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["message"],
            "Paid ₹1,00,000.00 offline; the bill is now ₹1,05,000.00. Collect the difference or correct the order.");
  // The amount differs from the first attempt under the same key. That is accepted because the
  // refusal was not kept, so there is no earlier request for it to clash with.
  auto paid = keyed(v.staff, "POST", pay, json{{"paymentMethod", "UPI"}, {"amount", 105000}}, "pay-big");
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_EQ(paid.body["status"], "COMPLETED");
}

// Moves a restaurant's coupon history: current from `since_ms_ago` until `until_ms_ahead` from now.
void set_coupon_history(const std::string& db_url, const std::string& restaurant_id, std::int64_t since_ms_ago,
                        std::int64_t until_ms_ahead) {
  auto db = db::Database::open(db_url);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The restaurant is the only condition, so all its history rows get the same window. Times are
  // stored as milliseconds since 1970.
  db->conn().execute("UPDATE coupon_history SET since = $2, until = $3 WHERE restaurant_id = $1",
                     {db::v(restaurant_id), db::v(now - since_ms_ago), db::v(now + until_ms_ahead)});
}

// First replays an order taken while the coupon existed, then tries different takenAt values with
// the deleted coupon. GST is 0, so the discount on an order of 100 equals the percentage and the
// sums stay plain.
TEST_F(KeyedChanges, ACouponDeletedSinceTheOrderWasTakenStillApplies) {
  using namespace std::chrono;
  auto v = make_venue(super(), "Coupon Kitchen", 0.0);
  ASSERT_EQ(v.admin.post("/coupons", {{"code", "FEST10"}, {"discountPercentage", 10}, {"restaurantId", v.id}}).status,
            201);
  // Read after the coupon was created and before it is deleted, so the moment falls inside the
  // coupon's life.
  const auto taken = system_clock::now();
  auto coupons = v.admin.get("/coupons?restaurantId=" + v.id).body;
  ASSERT_EQ(v.admin.del("/coupons/" + coupons[0]["id"].get<std::string>()).status, 204);
  // Paid offline at the discounted 90: the replay keeps the discount and the payment matches.
  const std::string id = "7e5a0000-0000-4000-8000-000000000601";
  auto offline = change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 1, 100)});
  // Sent in lower case and expected back as FEST10, so the code is matched without regard to case
  // and answered as the coupon spells it.
  offline["couponCode"] = "fest10";
  offline["takenAt"] = iso(taken);
  auto placed = keyed(v.staff, "POST", "/orders", offline, "offline-601");
  ASSERT_EQ(placed.status, 201) << placed.raw;
  EXPECT_EQ(placed.body["couponCode"], "FEST10");
  EXPECT_DOUBLE_EQ(placed.body["discountAmount"].get<double>(), 10);
  auto paid = keyed(v.staff, "POST", "/orders/" + id + "/complete-payment",
                    json{{"paymentMethod", "CASH"}, {"amount", 90}}, "offline-601-pay");
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_DOUBLE_EQ(paid.body["finalAmount"].get<double>(), 90);

  // The window believed for takenAt: 5 minutes ahead, 7 days back (the history here covers all of it).
  set_coupon_history(service().db_url(), v.id, duration_cast<milliseconds>(hours(24 * 10)).count(),
                     duration_cast<milliseconds>(hours(1)).count());
  struct Case {
    const char* what;
    std::optional<system_clock::duration> offset;  // takenAt from now; none: not sent
    double discount;
  };
  const std::vector<Case> cases = {
      {"no takenAt", std::nullopt, 0},       {"a minute ago", -minutes(1), 10},
      {"six days ago", -hours(24 * 6), 10},  {"eight days ago", -hours(24 * 8), 0},
      {"two minutes ahead", minutes(2), 10}, {"ten minutes ahead", minutes(10), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json body = {{"restaurantId", v.id},
                 {"tableId", v.table_ids[1]},
                 {"items", {line(v.item_ids[0], 1, 100)}},
                 {"couponCode", "FEST10"}};
    // Computed for each case when it is sent, so time spent on earlier cases does not shift the
    // offset.
    if (c.offset) body["takenAt"] = iso(system_clock::now() + *c.offset);
    auto r = v.staff.post("/orders", body);
    ASSERT_EQ(r.status, 201) << r.raw;
    EXPECT_DOUBLE_EQ(r.body["discountAmount"].get<double>(), c.discount);
    // An order that gets no discount is still placed, but without the coupon: the code comes back
    // as null.
    EXPECT_EQ(r.body["couponCode"], c.discount > 0 ? json("FEST10") : json(nullptr));
    // Frees the table for the next case. No reason is needed here, as nothing was marked as
    // printed for the kitchen.
    ASSERT_EQ(v.admin.del("/orders/" + r.body["id"].get<std::string>()).status, 204);
  }
  json malformed = {{"restaurantId", v.id},
                    {"tableId", v.table_ids[1]},
                    {"items", {line(v.item_ids[0], 1, 100)}},
                    {"takenAt", "yesterday"}};
  // A takenAt that cannot be read refuses the order, unlike one outside the window, which only
  // costs it the discount.
  EXPECT_EQ(v.staff.post("/orders", malformed).status, 400);
}

// Changes one order step by step, each step starting from the revision and coupon state the one
// before left. Their order matters: the coupon has to be left off before naming it again can pick
// up the recreated one.
TEST_F(KeyedChanges, AChangeKeepingTheCouponKeepsTheOrdersDiscount) {
  auto v = make_venue(super(), "Kept Discount", 0.0);
  ASSERT_EQ(v.admin.post("/coupons", {{"code", "SAVE20"}, {"discountPercentage", 20}, {"restaurantId", v.id}}).status,
            201);
  const std::string id = "7e5a0000-0000-4000-8000-000000000701";
  auto body = change(v, v.table_ids[0], id, 0, {line(v.item_ids[0], 1, 100)});
  body["couponCode"] = "SAVE20";
  ASSERT_EQ(v.staff.post("/orders", body).status, 201);
  auto drop_coupon = [&] {
    auto list = v.admin.get("/coupons?restaurantId=" + v.id).body;
    // An ASSERT inside a lambda leaves only the lambda, so a failed delete is reported but the
    // step itself still runs.
    for (const auto& k : list) ASSERT_EQ(v.admin.del("/coupons/" + k["id"].get<std::string>()).status, 204);
  };
  struct Step {
    const char* what;
    std::function<void()> meanwhile;
    std::optional<std::string> code;
    double discount;
  };
  // The order is taken at 20% and every step has two items, 200 in all. The kept percentage gives
  // 40, even though the coupon is gone or recreated at 50%; leaving the code off gives 0, and
  // naming it again gives 50% of 200 = 100.
  const std::vector<Step> steps = {
      {"coupon deleted", drop_coupon, "SAVE20", 40},
      {"recreated at 50%",
       [&] {
         ASSERT_EQ(
             v.admin.post("/coupons", {{"code", "SAVE20"}, {"discountPercentage", 50}, {"restaurantId", v.id}}).status,
             201);
       },
       "save20", 40},
      {"coupon left off", [] {}, std::nullopt, 0},
      {"named again: today's coupon", [] {}, "SAVE20", 100},
  };
  int revision = 1;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.meanwhile();
    auto next = change(v, v.table_ids[0], id, revision, {line(v.item_ids[0], 2, 100)});
    if (s.code) next["couponCode"] = *s.code;
    auto r = v.staff.post("/orders", next);
    ASSERT_EQ(r.status, 200) << r.raw;
    // Taken from the answer because each accepted change raises it; the next step would be refused
    // on an old base.
    revision = r.body["revision"].get<int>();
    EXPECT_DOUBLE_EQ(r.body["discountAmount"].get<double>(), s.discount);
    EXPECT_DOUBLE_EQ(r.body["finalAmount"].get<double>(), 200 - s.discount);
  }
}

// Ages every kept key of a restaurant by the given time.
void age_keys(const std::string& db_url, const std::string& restaurant_id, const std::string& key,
              std::chrono::milliseconds by) {
  auto db = db::Database::open(db_url);
  db->conn().execute("UPDATE applied_changes SET at = at - $3 WHERE restaurant_id = $1 AND change_id = $2",
                     {db::v(restaurant_id), db::v(key), db::v(static_cast<std::int64_t>(by.count()))});
}

// Keeps two keys for order A, shifts one past the week and one to just short of it, then tries
// both on order B under a second process.
TEST(KeyedChangesPurge, KeysAreKeptAWeekThenForgotten) {
  using namespace std::chrono;
  ServiceProcess first(ServiceProcess::Options{});
  auto f = open_floor(sign_in(first.port(), kSuperEmail, kSuperPassword), "Week Old", 400);
  ASSERT_EQ(keyed(f.v.staff, "POST", "/orders/" + f.a + "/kot-printed", std::nullopt, "old-key").status, 200);
  ASSERT_EQ(keyed(f.v.staff, "POST", "/orders/" + f.a + "/kot-printed", std::nullopt, "recent-key").status, 200);
  first.stop();
  age_keys(first.db_url(), f.v.id, "old-key", hours(24 * 7) + minutes(1));
  // The ten minutes of margin keep this key inside the week even when the restart and the requests
  // are slow.
  age_keys(first.db_url(), f.v.id, "recent-key", hours(24 * 7) - minutes(10));
  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  // The Api objects in the floor hold the port of the stopped process, so staff signs in again on
  // the new one.
  auto staff = sign_in(second.port(), f.v.staff_email, "staff-pass");
  // The week-old key is gone: used for another order it applies; the other is still remembered.
  auto reused = keyed(staff, "POST", "/orders/" + f.b + "/kot-printed", std::nullopt, "old-key");
  EXPECT_EQ(reused.status, 200) << reused.raw;
  EXPECT_EQ(keyed(staff, "POST", "/orders/" + f.b + "/kot-printed", std::nullopt, "recent-key").raw, kKeyReused);
}

// Checks keys stored with no request or answer. A repeat can then only be answered from the order
// itself, so it shows the current state and not the state after the first send.
TEST(KeyedChangesUpgrade, ChangeIdsKeptBeforeAnswersStillApplyOnce) {
  ServiceProcess first(ServiceProcess::Options{});
  auto f = open_floor(sign_in(first.port(), kSuperEmail, kSuperPassword), "Legacy Key", 450);
  // Takes the order from revision 1 to 2. The key travels as changeId in the body, without a
  // header.
  auto add = change(f.v, f.v.table_ids[0], f.a, 1, {line(f.v.item_ids[0], 3, 100)});
  add["changeId"] = "legacy-1";
  ASSERT_EQ(f.v.staff.post("/orders", add).status, 200);
  first.stop();
  {
    // As kept by the release before: the order only.
    auto db = db::Database::open(first.db_url());
    // Has no condition, which is fine because this database belongs to this test alone. The
    // enclosing block closes the connection before the second process opens the same database.
    db->conn().execute("UPDATE applied_changes SET request = NULL, answer_status = NULL, answer = NULL");
  }
  ServiceProcess second(ServiceProcess::Options{{}, first.db_url(), first.data_dir()});
  auto staff = sign_in(second.port(), f.v.staff_email, "staff-pass");
  // Raises the order to revision 3, so the retry below can be told apart both from the first
  // answer and from a second application.
  ASSERT_EQ(staff.post("/orders/" + f.a + "/kot-printed").status, 200);
  // A retry answers the order as it stands, as it did then; the key is still refused for another change.
  auto retry = staff.post("/orders", add);
  EXPECT_EQ(retry.status, 200) << retry.raw;
  EXPECT_EQ(retry.raw, staff.get("/orders/" + f.a).raw);
  EXPECT_EQ(retry.body["revision"], 3);
  EXPECT_EQ(keyed(staff, "POST", "/orders/" + f.a + "/kot-printed", std::nullopt, "legacy-1").raw, kKeyReused);
}

}  // namespace
}  // namespace zk::test

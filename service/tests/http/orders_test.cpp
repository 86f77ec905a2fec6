// Orders: placing and replacing, totals, printed counts, payment, transfer, deletion, client ids, and the
// guarantees under concurrency (one open order per table, consecutive unique bill numbers).
#include <algorithm>
#include <set>
#include <thread>

#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Tag type that selects this suite's SharedServiceTest; its empty argument list means the suite
// asks for no options of its own. Each test below creates its own venue, so bill numbers start at
// 1 and the list sizes it asserts are not disturbed by orders of other tests.
struct OrdersTag {
  static std::vector<std::string> args() { return {}; }
};
using Orders = SharedServiceTest<OrdersTag>;

// Builds one entry of an order's items. The price travels with the request, and the expected
// totals in these tests are quantity times this price.
json line(const std::string& item, int quantity, double price) {
  return {{"menuItemId", item}, {"quantity", quantity}, {"price", price}};
}

// Builds the body for placing or replacing an order. `table` is an index into v.table_ids, not an
// id, and must be within range. Without a coupon the key is still sent, as JSON null. The lines
// are objects, so a braced list of them is taken as a JSON array and not as an object.
json order_body(const Venue& v, size_t table, json items, json coupon = nullptr) {
  return {{"restaurantId", v.id}, {"tableId", v.table_ids[table]}, {"items", std::move(items)}, {"couponCode", coupon}};
}

// Reads the table's current state by fetching the restaurant's whole table list and picking the
// entry by id. Each call asks the service again, so call it after the step whose effect is to be
// checked; the result is a copy that does not follow later changes.
json table_of(const Venue& v, size_t table) {
  auto r = v.admin.get("/tables?restaurantId=" + v.id);
  for (auto& t : r.body)
    if (t["id"] == v.table_ids[table]) return t;
  // A table that is not listed gives null. Looking up a key in that null yields null again, so the
  // caller's comparison fails with a readable message instead of throwing.
  return nullptr;
}

// Places 2 x 100 and 1 x 250 and checks the answer, the table and a later read. The sums are 450
// before tax, 22.5 tax at 5 % and 472.5 to pay.
TEST_F(Orders, PlacingCreatesAPendingOrderAndOccupiesTheTable) {
  auto v = make_venue(super(), "Place Palace");
  auto r = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 2, 100), line(v.item_ids[1], 1, 250)}));
  ASSERT_EQ(r.status, 201) << r.raw;
  const auto& o = r.body;
  EXPECT_EQ(o["status"], "PENDING");
  // The first order of a new restaurant gets bill number 1. Several fields are answered in camel
  // case and in snake case, and both spellings must carry the same value.
  EXPECT_EQ(o["billNumber"], 1);
  EXPECT_EQ(o["bill_number"], 1);
  EXPECT_EQ(o["tableNumber"], "1");
  EXPECT_EQ(o["table"]["number"], "1");
  EXPECT_EQ(o["restaurantId"], v.id);
  EXPECT_EQ(o["tableId"], v.table_ids[0]);
  EXPECT_EQ(o["couponCode"], nullptr);
  EXPECT_DOUBLE_EQ(o["totalAmount"].get<double>(), 450);
  EXPECT_DOUBLE_EQ(o["total_amount"].get<double>(), 450);
  EXPECT_DOUBLE_EQ(o["discountAmount"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(o["taxAmount"].get<double>(), 22.5);
  EXPECT_DOUBLE_EQ(o["tax_amount"].get<double>(), 22.5);
  EXPECT_DOUBLE_EQ(o["finalAmount"].get<double>(), 472.5);
  EXPECT_DOUBLE_EQ(o["final_amount"].get<double>(), 472.5);
  ASSERT_EQ(o["items"].size(), 2u);
  const auto& first = o["items"][0];
  EXPECT_EQ(first["menuItemId"], v.item_ids[0]);
  EXPECT_EQ(first["menuItem"]["name"], "Dal");
  EXPECT_EQ(first["menuItem"]["image"], "🍛");
  EXPECT_EQ(first["menuItem"]["category"]["name"], "Mains");
  EXPECT_EQ(first["quantity"], 2);
  // Placing alone tells the kitchen nothing: the printed count stays 0 until kot-printed is
  // called.
  EXPECT_EQ(first["kotPrintedQuantity"], 0);
  auto t = table_of(v, 0);
  EXPECT_EQ(t["status"], "OCCUPIED");
  // The table points back at its open order, again under both spellings.
  EXPECT_EQ(t["currentOrderId"], o["id"]);
  EXPECT_EQ(t["current_order_id"], o["id"]);
  auto one = v.staff.get("/orders/" + o["id"].get<std::string>());
  EXPECT_EQ(one.status, 200);
  // The whole bodies are compared, so a field that appears in only one of the two answers fails
  // here even if it is not named above.
  EXPECT_EQ(one.body, o);
}

// Sends a name full of characters that need care in JSON or in a page through three steps:
// creating the dish, placing an order with it and listing orders. It must come back unchanged each
// time.
TEST_F(Orders, NamesWithQuotesBackslashesAndEmojiSurviveTheRoundTrip) {
  auto v = make_venue(super(), "Escape Eatery");
  // After C++ unescaping the name holds a single quote, two double quotes, one backslash, a slash,
  // an emoji outside the basic plane and a closing script tag.
  const std::string name = "Chef's \"special\" \\ naan / 🍛 </script>";
  auto item = v.admin.post("/menu-items",
                           {{"name", name}, {"price", 10}, {"categoryId", v.category_id}, {"restaurantId", v.id}});
  ASSERT_EQ(item.status, 201) << item.raw;
  auto o = v.staff.post("/orders", order_body(v, 0, {line(item.body["id"], 1, 10)}));
  ASSERT_EQ(o.status, 201) << o.raw;
  EXPECT_EQ(o.body["items"][0]["menuItem"]["name"], name);
  auto list = v.staff.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(list.status, 200) << list.raw;
  // The order line also carries the dish's name directly, besides the nested menuItem checked
  // above, so both copies are compared.
  EXPECT_EQ(list.body[0]["items"][0]["name"], name);
}

// Runs every case on the same 2 x 100 order. The discount comes off first and the tax is taken on
// what is left: with 18 % and SAVE10 that is 200 - 20 = 180, tax 32.4, total 212.4. Taxing before
// the discount would give 36 instead.
TEST_F(Orders, TotalsFollowTheCouponAndTheRestaurantRate) {
  struct Case {
    // No value is sent as an empty text, which clears the rate; that differs from 0.0, which is a
    // rate of its own.
    std::optional<double> gst;  // the restaurant's configured rate
    std::string coupon;         // "" for none; "SAVE10" exists (10 %), "OLD" is inactive, "NOPE" unknown
    double discount, tax, total;
    // The code the order must show afterwards; empty stands for JSON null, meaning that no coupon
    // was applied.
    std::string applied;
  };
  // The cases share one venue, so each sets the rate anew and none relies on the one before. In
  // the second, 200 - 20 leaves 180, 5 % of that is 9, and the total is 189.
  const std::vector<Case> cases = {
      {5.0, "", 0, 10, 210, ""},
      {5.0, " save10 ", 20, 9, 189, "SAVE10"},  // trimmed and upper-cased
      {std::nullopt, "", 0, 10, 210, ""},       // no rate set: 5 %
      {0.0, "", 0, 0, 200, ""},                 // a configured 0 % is billed at 0 %
      {18.0, "SAVE10", 20, 32.4, 212.4, "SAVE10"},
      {5.0, "OLD", 0, 10, 210, ""},   // inactive coupon left off
      {5.0, "NOPE", 0, 10, 210, ""},  // unknown coupon left off
  };
  auto v = make_venue(super(), "Rate House");
  // Created in lower case on purpose: the cases find it as SAVE10, so the code is normalised when
  // stored as well as when looked up.
  ASSERT_EQ(v.admin.post("/coupons", {{"code", "save10"}, {"discountPercentage", 10}, {"restaurantId", v.id}}).status,
            201);
  // The inactive coupon is worth 50 %, so applying it by mistake would show as a discount of 100
  // where the case expects 0.
  ASSERT_EQ(
      v.admin
          .post("/coupons", {{"code", "OLD"}, {"discountPercentage", 50}, {"isActive", false}, {"restaurantId", v.id}})
          .status,
      201);
  for (const auto& c : cases) {
    // The settings form sends the rate as text; an empty text clears it.
    std::string rate = c.gst ? std::to_string(*c.gst) : "";
    // std::to_string writes 5.0 as "5.000000", so the service has to read a decimal text. The rate
    // goes out under both spellings, as the settings form does.
    ASSERT_EQ(
        v.admin.patch("/restaurants/" + v.id + "/settings", {{"gstPercentage", rate}, {"gst_percentage", rate}}).status,
        200);
    // The coupon is sent exactly as typed in the case, spaces included; trimming is the service's
    // work.
    auto r = v.staff.post(
        "/orders", order_body(v, 0, {line(v.item_ids[0], 2, 100)}, c.coupon.empty() ? json(nullptr) : json(c.coupon)));
    ASSERT_EQ(r.status, 201) << r.raw;
    EXPECT_DOUBLE_EQ(r.body["totalAmount"].get<double>(), 200);
    // A small tolerance is used because values such as 32.4 have no exact binary form and the last
    // bit may depend on the order of the arithmetic.
    EXPECT_NEAR(r.body["discountAmount"].get<double>(), c.discount, 1e-9) << c.coupon;
    EXPECT_NEAR(r.body["taxAmount"].get<double>(), c.tax, 1e-9) << c.coupon;
    EXPECT_NEAR(r.body["finalAmount"].get<double>(), c.total, 1e-9) << c.coupon;
    EXPECT_EQ(r.body["couponCode"], c.applied.empty() ? json(nullptr) : json(c.applied));
    // Deleting the order frees the table. Without it the next case would replace the open order
    // and answer 200, failing the check for 201.
    ASSERT_EQ(v.admin.del("/orders/" + r.body["id"].get<std::string>()).status, 204);
  }
}

// Posting to a table that holds an open order replaces its lines. The order keeps its id and bill
// number, and each line's printed count becomes the smaller of the old printed count and the new
// quantity.
TEST_F(Orders, ReplacingKeepsTheIdAndCapsPrintedCounts) {
  auto v = make_venue(super(), "Replace Rasoi");
  auto first = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 3, 100), line(v.item_ids[1], 2, 250)}));
  ASSERT_EQ(first.status, 201);
  const std::string id = first.body["id"];
  // Sent without a body, this marks every line as fully printed: 3 Dal and 2 Biryani, as the loop
  // below confirms.
  ASSERT_EQ(v.staff.post("/orders/" + id + "/kot-printed").status, 200);
  auto printed = v.staff.get("/orders/" + id).body;
  for (auto& it : printed["items"]) EXPECT_EQ(it["kotPrintedQuantity"], it["quantity"]);
  // Dal lowered from 3 to 2 (printed 3 -> 2; a void, so by the administrator with a reason), Biryani raised from
  // 2 to 5 (keeps 2), a new line starts at 0.
  auto lowered = order_body(v, 0, {line(v.item_ids[0], 2, 100), line(v.item_ids[1], 5, 250)});
  // Lowering a quantity the kitchen has already printed takes a reason; the portion taken back
  // counts as a void.
  lowered["voidReason"] = "Guest changed mind";
  auto second = v.admin.post("/orders", lowered);
  // The status tells the two outcomes of the same route apart: 200 for a replaced order, 201 for a
  // new one.
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_EQ(second.body["id"], id);
  EXPECT_EQ(second.body["billNumber"], first.body["billNumber"]);
  // Collects quantity and printed count by dish, so the check does not depend on the order of the
  // lines. This works because each dish appears on one line only here.
  std::map<std::string, std::pair<int, int>> got;
  for (auto& it : second.body["items"]) got[it["menuItemId"]] = {it["quantity"], it["kotPrintedQuantity"]};
  EXPECT_EQ(got[v.item_ids[0]], std::make_pair(2, 2));
  EXPECT_EQ(got[v.item_ids[1]], std::make_pair(5, 2));
  // 2 x 100 + 5 x 250 = 1450, worked out from the new lines alone.
  EXPECT_DOUBLE_EQ(second.body["totalAmount"].get<double>(), 1450);
  // Dropping a line and adding it back later: it starts unprinted.
  auto dropped = order_body(v, 0, {line(v.item_ids[1], 5, 250)});
  // Leaving the Dal line out takes back two printed portions, so this needs a reason just as a
  // lowered quantity does.
  dropped["voidReason"] = "Out of stock";
  ASSERT_EQ(v.admin.post("/orders", dropped).status, 200);
  auto third = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[1], 5, 250), line(v.item_ids[0], 1, 100)}));
  // Staff can send this one because no printed portion is taken back. Biryani keeps its 2, while
  // Dal lost its count together with its line and starts again at 0.
  for (auto& it : third.body["items"]) EXPECT_EQ(it["kotPrintedQuantity"], it["menuItemId"] == v.item_ids[0] ? 0 : 2);
  // Still one open order on the table.
  auto pending = v.admin.get("/orders?restaurantId=" + v.id + "&status=PENDING");
  // Four posts went to the same table, yet they all landed in the one order.
  EXPECT_EQ(pending.body.size(), 1u);
}

// A line is identified by its dish and its note together. The test follows that through
// validation, printing, voiding and the day-end report, then covers the restaurant's list of quick
// notes.
TEST_F(Orders, NotesMakeTheirOwnLinesAndKitchenCounts) {
  auto v = make_venue(super(), "Note Nook");
  const std::string dal = v.item_ids[0];
  // Takes the note as JSON, not as a string, so that a case can also send a wrong type such as the
  // number 7.
  auto noted = [&](int quantity, json note) {
    auto l = line(dal, quantity, 100);
    l["note"] = std::move(note);
    return l;
  };
  // Notes are checked like other texts: at most 100 characters on one line.
  std::string accents;
  // In UTF-8 each of these letters takes two bytes, so the text is 100 characters but 200 bytes.
  // It must be accepted, which shows that the limit counts characters.
  for (int i = 0; i < 100; ++i) accents += "é";
  // These attempts use table 1, which leaves table 0 untouched for the main part of the test.
  for (const auto& [note, status] :
       std::vector<std::pair<json, int>>{{std::string(101, 'n'), 400}, {"two\nlines", 400}, {7, 400}, {accents, 201}}) {
    auto r = v.staff.post("/orders", order_body(v, 1, {noted(1, note)}));
    EXPECT_EQ(r.status, status) << note.dump();
    // Only the accented note is accepted; its order is removed so that none stays open on table 1.
    if (r.status == 201) ASSERT_EQ(v.admin.del("/orders/" + r.body["id"].get<std::string>()).status, 204);
  }
  // Three lines of the same dish: without a note, with a note that needs trimming, and with an
  // empty note.
  auto placed = v.staff.post("/orders", order_body(v, 0, {line(dal, 2, 100), noted(1, "  Less spicy "), noted(1, "")}));
  ASSERT_EQ(placed.status, 201) << placed.raw;
  const std::string id = placed.body["id"];
  const auto& items = placed.body["items"];
  EXPECT_FALSE(items[0].contains("note"));
  EXPECT_EQ(items[1]["note"], "Less spicy");
  EXPECT_FALSE(items[2].contains("note"));  // blank is none

  // A ticket naming the note covers that line only; one without a note covers the dish's lines in order.
  auto marked = v.staff.post("/orders/" + id + "/kot-printed",
                             {{"items", {{{"menuItemId", dal}, {"note", "Less spicy"}, {"quantity", 1}}}}});
  ASSERT_EQ(marked.status, 200) << marked.raw;
  std::vector<int> printed;
  for (const auto& it : marked.body["items"]) printed.push_back(it["kotPrintedQuantity"]);
  // The ticket named one noted portion, so only the middle line is counted and the two plain lines
  // stay at 0.
  EXPECT_EQ(printed, (std::vector<int>{0, 1, 0}));

  // The spicy-less dal turned plain: the kitchen's noted dish is a void, the plain one is new to it.
  auto body = order_body(v, 0, {line(dal, 3, 100), line(dal, 1, 100)});
  // Four portions before (2 + 1 + 1) and four now (3 + 1), yet a reason is demanded even from the
  // administrator: the printed "Less spicy" line is gone, and plain portions do not stand in for
  // it.
  EXPECT_EQ(v.admin.post("/orders", body).status, 400);
  body["voidReason"] = "Guest wants it plain";
  auto changed = v.admin.post("/orders", body);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  // The printed count of the noted line does not move over to the plain ones, so the kitchen will
  // get them as new.
  for (const auto& it : changed.body["items"]) EXPECT_EQ(it["kotPrintedQuantity"], 0);
  auto voids = v.admin.get("/analytics/day-end").body["voids"];
  // Just one void is on record: the request refused for its missing reason left no trace in the
  // report.
  ASSERT_EQ(voids["lines"].size(), 1u);
  EXPECT_EQ(voids["lines"][0]["note"], "Less spicy");
  EXPECT_EQ(voids["lines"][0]["quantity"], 1);

  // The restaurant's quick notes: trimmed, without repeats, at most 30.
  const std::string settings = "/restaurants/" + v.id + "/settings";
  // The second "Less spicy" is dropped and the spaces around "No onion" are removed; what remains
  // keeps the order in which it was sent.
  auto set = v.admin.patch(settings, {{"quickNotes", {"Less spicy", " No onion ", "Less spicy", "Jain"}}});
  ASSERT_EQ(set.status, 200) << set.raw;
  EXPECT_EQ(set.body["quickNotes"], json({"Less spicy", "No onion", "Jain"}));
  EXPECT_EQ(v.staff.get("/restaurants/" + v.id).body["quickNotes"], json({"Less spicy", "No onion", "Jain"}));
  // The 31 entries are all the same text, so the limit is applied to the list as sent, before
  // repeats are removed. A blank entry is refused here, whereas a blank note on an order line
  // simply counts as none.
  for (const json& bad : {json(std::vector<std::string>(31, "x")), json({""}), json({1}), json("Jain")})
    EXPECT_EQ(v.admin.patch(settings, {{"quickNotes", bad}}).status, 400) << bad.dump();
  // Staff can read the quick notes, as checked above, but cannot change them.
  EXPECT_EQ(v.staff.patch(settings, {{"quickNotes", {"Jain"}}}).status, 403);
}

// Follows an order through payment and then a second one through the status route, checking after
// each that the table is free again.
TEST_F(Orders, CompletingSetsThePaymentAndFreesTheTable) {
  auto v = make_venue(super(), "Pay Point");
  auto o = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 1, 100)})).body;
  const std::string id = o["id"];
  // An unknown method, the wrong letter case, no method and a value that is not text. Unlike
  // coupon codes, payment methods are not upper-cased for the caller.
  for (const json& bad : {json{{"paymentMethod", "BITCOIN"}}, json{{"paymentMethod", "cash"}}, json::object(),
                          json{{"paymentMethod", 1}}}) {
    auto r = v.staff.post("/orders/" + id + "/complete-payment", bad);
    EXPECT_EQ(r.status, 400) << bad.dump();
  }
  auto done = v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "UPI"}});
  // This success also shows that the four refused attempts left the order open.
  ASSERT_EQ(done.status, 200) << done.raw;
  EXPECT_EQ(done.body["status"], "COMPLETED");
  EXPECT_EQ(done.body["paymentMethod"], "UPI");
  EXPECT_EQ(done.body["payment_method"], "UPI");
  EXPECT_EQ(done.body["items"].size(), 1u);
  // One Dal at 100 plus 5 % tax.
  EXPECT_DOUBLE_EQ(done.body["finalAmount"].get<double>(), 105);
  auto t = table_of(v, 0);
  EXPECT_EQ(t["status"], "EMPTY");
  EXPECT_EQ(t["currentOrderId"], nullptr);
  // Paying twice changes nothing; the table takes a new order with the next bill number.
  auto again = v.staff.post("/orders/" + id + "/complete-payment", {{"paymentMethod", "CARD"}});
  EXPECT_EQ(again.status, 200);
  // The repeat is answered with 200 rather than an error, so a client may resend a payment it is
  // unsure of; the method first recorded stays.
  EXPECT_EQ(again.body["paymentMethod"], "UPI");
  auto next = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[1], 1, 250)}));
  EXPECT_EQ(next.status, 201);
  // The paid order no longer holds the table, so this post creates an order instead of replacing
  // one.
  EXPECT_NE(next.body["id"], id);
  EXPECT_EQ(next.body["billNumber"], 2);
  // The status route: completing works like a cash payment; a paid order never reopens.
  const std::string next_id = next.body["id"];
  // A status the route does not accept is a bad request, and the order stays payable for the next
  // step.
  EXPECT_EQ(v.staff.patch("/orders/" + next_id + "/status", {{"status", "SERVED"}}).status, 400);
  auto by_status = v.staff.patch("/orders/" + next_id + "/status", {{"status", "COMPLETED"}});
  EXPECT_EQ(by_status.status, 200);
  EXPECT_EQ(by_status.body["status"], "COMPLETED");
  EXPECT_EQ(by_status.body["paymentMethod"], "CASH");
  EXPECT_EQ(table_of(v, 0)["status"], "EMPTY");
  // 409 rather than 400: PENDING is a valid status in itself, but the order's state rules it out.
  EXPECT_EQ(v.staff.patch("/orders/" + next_id + "/status", {{"status", "PENDING"}}).status, 409);
  EXPECT_EQ(v.staff.patch("/orders/no-such-order/status", {{"status", "COMPLETED"}}).status, 404);
}

// A payment may be split into parts, each with its method and amount. The parts must add up to the
// bill exactly, are stored as sent, and are counted by method in the day-end report.
TEST_F(Orders, ABillPaidWithSeveralMethodsKeepsEachPart) {
  auto v = make_venue(super(), "Split Sagar");
  // Dal x3 and Biryani x1 at 5 % GST: a net of 577.50.
  const std::string id =
      v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 3, 100), line(v.item_ids[1], 1, 250)})).body["id"];
  const std::string pay = "/orders/" + id + "/complete-payment";
  // Wraps whatever it is given under "payments", so the cases can also send an empty list or a
  // plain text.
  auto parts = [](json list) { return json{{"payments", std::move(list)}}; };
  // A request that must be answered with 400; `what` only labels the failure message.
  struct Refused {
    const char* what;
    json body;
  };
  // Each entry breaks one rule. The first two miss 577.50 by a single 0.01. The three-decimal pair
  // and the pair with a zero part do add up to 577.50, so only the form of the amounts can refuse
  // them. In the last, the part matches the bill but the separate amount of 500 contradicts it.
  const std::vector<Refused> refused = {
      {"short of the bill", parts({{{"method", "CASH"}, {"amount", 300}}, {{"method", "UPI"}, {"amount", 277.49}}})},
      {"over the bill", parts({{{"method", "CASH"}, {"amount", 300}}, {{"method", "UPI"}, {"amount", 277.51}}})},
      {"three decimals", parts({{{"method", "CASH"}, {"amount", 300.005}}, {{"method", "UPI"}, {"amount", 277.495}}})},
      {"a part of nothing", parts({{{"method", "CASH"}, {"amount", 577.5}}, {{"method", "UPI"}, {"amount", 0}}})},
      {"an unknown method", parts({{{"method", "CHEQUE"}, {"amount", 577.5}}})},
      {"no parts", parts(json::array())},
      {"not a list", parts("CASH")},
      {"amount other than the parts' sum", {{"payments", {{{"method", "CASH"}, {"amount", 577.5}}}}, {"amount", 500}}},
  };
  for (const auto& r : refused) EXPECT_EQ(v.staff.post(pay, r.body).status, 400) << r.what;
  // None of the refused attempts may leave a part recorded or close the order.
  EXPECT_EQ(v.staff.get("/orders/" + id).body["status"], "PENDING");

  auto paid = v.staff.post(pay, parts({{{"method", "CASH"}, {"amount", 300}}, {{"method", "UPI"}, {"amount", 277.5}}}));
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_EQ(paid.body["status"], "COMPLETED");
  EXPECT_EQ(paid.body["paymentMethod"], "CASH");  // the method that paid the most
  // The parts come back in the order they were sent. JSON numbers are compared by value, so 300
  // and 300.0 are equal here.
  EXPECT_EQ(paid.body["payments"],
            json::parse(R"([{"method":"CASH","amount":300.0},{"method":"UPI","amount":277.5}])"));
  EXPECT_EQ(table_of(v, 0)["status"], "EMPTY");
  // A second bill in one method: the day-end report counts each method's part.
  const std::string second = v.staff.post("/orders", order_body(v, 1, {line(v.item_ids[0], 1, 100)})).body["id"];
  // Paid with the single-method form, for 100 + 5 = 105, so the report has to combine both ways of
  // paying.
  ASSERT_EQ(v.staff.post("/orders/" + second + "/complete-payment", {{"paymentMethod", "UPI"}}).status, 200);
  auto report = v.admin.get("/analytics/day-end").body;
  EXPECT_EQ(report["completedOrders"], 2);
  // 577.5 + 105 = 682.5.
  EXPECT_DOUBLE_EQ(report["netAmount"].get<double>(), 682.5);
  // Collected by method so that the report's order does not matter. The split bill counts once
  // under each of its methods: CASH has 1 bill and 300, UPI has 2 bills and 277.5 + 105 = 382.5.
  // The counts therefore add up to 3 although only 2 orders were completed.
  std::map<std::string, std::pair<int, double>> by_method;
  for (const auto& m : report["byPaymentMethod"]) by_method[m["method"]] = {m["count"], m["amount"]};
  const std::map<std::string, std::pair<int, double>> expected = {{"CASH", {1, 300}}, {"UPI", {2, 382.5}}};
  EXPECT_EQ(by_method, expected);
}

// Moves an open order to a free table, after trying the targets that must be refused. Two orders
// are open: `a` on the first table and `b` on the second.
TEST_F(Orders, TransferMovesToAnEmptyTableOfTheSameRestaurantOnly) {
  auto v = make_venue(super(), "Move Mahal");
  auto other = make_venue(super(), "Other Mahal");
  // An extra table, because orders `a` and `b` occupy the two used so far and a successful move
  // needs an empty one.
  auto third_table = v.admin.post("/tables", {{"number", "3"}, {"capacity", 2}, {"restaurantId", v.id}}).body["id"];
  const std::string a = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 1, 100)})).body["id"];
  const std::string b = v.staff.post("/orders", order_body(v, 1, {line(v.item_ids[0], 1, 100)})).body["id"];
  struct Case {
    json target;
    int status;
  };
  // A table of the caller's own restaurant that is taken answers 409. One from another restaurant
  // answers 404 exactly like an unknown id, so the answer does not reveal that it exists. A null
  // target is a malformed request.
  const std::vector<Case> refused = {
      {v.table_ids[1], 409},      // occupied
      {v.table_ids[0], 409},      // its own table
      {other.table_ids[0], 404},  // another restaurant's table
      {"no-such-table", 404},    {nullptr, 400},
  };
  for (const auto& c : refused) {
    auto r = v.staff.post("/orders/" + a + "/transfer", {{"newTableId", c.target}});
    EXPECT_EQ(r.status, c.status) << c.target.dump() << " " << r.raw;
    if (c.status == 409) EXPECT_FALSE(r.body["message"].get<std::string>().empty());
  }
  // This works only if the refused attempts left order `a` open.
  auto moved = v.staff.post("/orders/" + a + "/transfer", {{"newTableId", third_table}});
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(moved.body["tableId"], third_table);
  EXPECT_EQ(moved.body["tableNumber"], "3");
  // The old table is released in the same step; the loop below checks that the new one points at
  // the order.
  EXPECT_EQ(table_of(v, 0)["status"], "EMPTY");
  auto tables = v.admin.get("/tables?restaurantId=" + v.id).body;
  for (auto& t : tables)
    if (t["id"] == third_table) EXPECT_EQ(t["currentOrderId"], a);
  // A paid order stays where it was.
  v.staff.post("/orders/" + b + "/complete-payment", {{"paymentMethod", "CASH"}});
  // The target was freed when `a` moved away, so the conflict comes from `b` being paid and not
  // from the table.
  EXPECT_EQ(v.staff.post("/orders/" + b + "/transfer", {{"newTableId", v.table_ids[0]}}).status, 409);
}

// Staff are refused first, while the order still exists, so the administrator's delete that
// follows also shows that the refusal changed nothing.
TEST_F(Orders, DeletingFreesTheTableAndIsForManagersOnly) {
  auto v = make_venue(super(), "Delete Deli");
  const std::string id = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 1, 100)})).body["id"];
  EXPECT_EQ(v.staff.del("/orders/" + id).status, 403);
  EXPECT_EQ(v.admin.del("/orders/" + id).status, 204);
  EXPECT_EQ(v.admin.get("/orders/" + id).status, 404);
  EXPECT_EQ(table_of(v, 0)["status"], "EMPTY");
  // A second delete finds nothing and says so, instead of repeating the 204.
  EXPECT_EQ(v.admin.del("/orders/" + id).status, 404);
  // Bill numbers are never reused.
  auto next = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 1, 100)}));
  // The deleted order had number 1. Its number stays used, so the sequence goes on with 2.
  EXPECT_EQ(next.body["billNumber"], 2);
}

// A client may choose the order's id, which lets it resend a create without making a second order.
// The test covers a resend, the same id on another table, and a new id on an occupied table.
TEST_F(Orders, ClientIdsAreKeptAndASecondCreateIsADuplicate) {
  auto v = make_venue(super(), "Replay Rasoi");
  const std::string client_id = "7d3c1e9a-4b2f-4c8e-9a1d-2f6b8c0e5a71";
  auto body = order_body(v, 0, {line(v.item_ids[0], 2, 100)});
  body["id"] = client_id;
  auto first = v.staff.post("/orders", body);
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(first.body["id"], client_id);
  // The table already holds this order, and a post to an occupied table would normally replace its
  // lines with 200. The known id is checked first, so the resend is a conflict instead.
  auto again = v.staff.post("/orders", body);
  EXPECT_EQ(again.status, 409);
  // The word in the message is part of what is checked: it separates a resend from the other
  // conflicts, which also answer 409.
  EXPECT_NE(again.body["message"].get<std::string>().find("duplicate"), std::string::npos) << again.raw;
  // The same id on another table is as much a duplicate, and changes nothing.
  body["tableId"] = v.table_ids[1];
  EXPECT_EQ(v.staff.post("/orders", body).status, 409);
  EXPECT_EQ(table_of(v, 1)["status"], "EMPTY");
  // A client id sent for a table that already holds an open order: the open order is replaced and its id answered.
  auto late = order_body(v, 0, {line(v.item_ids[1], 1, 250)});
  late["id"] = "0b9f7c2e-1111-4c8e-9a1d-2f6b8c0e5a71";
  auto replaced = v.staff.post("/orders", late);
  EXPECT_EQ(replaced.status, 200);
  // The new id is dropped because the open order keeps its own; a client has to go on with the id
  // in the answer.
  EXPECT_EQ(replaced.body["id"], client_id);
  // Unknown tables are refused for good (4xx).
  auto wrong_table = order_body(v, 1, {line(v.item_ids[0], 1, 10)});
  // Replaces the valid table id that order_body filled in; the rest of the request stays correct,
  // so only the table can cause the refusal.
  wrong_table["tableId"] = "no-such-table";
  EXPECT_EQ(v.staff.post("/orders", wrong_table).status, 404);
}

// Eight threads post to the same empty table at once. One must create the order and the other
// seven must find and replace it; checking and creating in separate steps would let several orders
// through.
TEST_F(Orders, ConcurrentPlacesOnOneEmptyTableMakeOneOpenOrder) {
  auto v = make_venue(super(), "Race Resto");
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes only its own element and no lock is needed; the
  // replies are read after all threads have joined.
  std::vector<Reply> replies(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // The index is captured by value because the loop changes it while the threads run.
      // Quantities range from 1 to 8, and since nothing has been printed, staff may replace a
      // larger quantity by a smaller one without a reason.
      replies[static_cast<size_t>(i)] = v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], i + 1, 100)}));
    });
  for (auto& t : threads) t.join();
  std::set<std::string> ids;
  int created = 0;
  for (auto& r : replies) {
    ASSERT_TRUE(r.status == 201 || r.status == 200) << r.status << " " << r.raw;
    created += r.status == 201;
    ids.insert(r.body["id"].get<std::string>());
  }
  // One 201 means one create, so the other seven replies were 200.
  EXPECT_EQ(created, 1);
  // Every reply, whether created or replaced, must name the same order.
  EXPECT_EQ(ids.size(), 1u);
  auto pending = v.admin.get("/orders?restaurantId=" + v.id + "&status=PENDING");
  EXPECT_EQ(pending.body.size(), 1u);
  // A lost race must not use up a number either: the surviving order has bill number 1.
  EXPECT_EQ(pending.body[0]["billNumber"], 1);
  EXPECT_EQ(table_of(v, 0)["currentOrderId"], *ids.begin());
}

// Eight threads place 96 orders in one restaurant, which all draw on the same bill counter. The
// numbers handed out must be 1 to 96, with no gap and no repeat.
TEST_F(Orders, BillNumbersStayConsecutiveAndUniqueUnderConcurrency) {
  auto v = make_venue(super(), "Counter Cafe");
  // 8 terminals, 12 tables each: place and pay as fast as they can.
  std::vector<std::string> tables;
  // One table for each order, all created before the threads start. A shared table would turn a
  // create into a replacement and use no new number.
  for (int i = 0; i < 96; ++i)
    tables.push_back(v.admin.post("/tables", {{"number", "T" + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);
  std::vector<std::thread> threads;
  // Guards `bills`, which all workers append to.
  std::mutex m;
  std::vector<long> bills;
  for (int w = 0; w < 8; ++w)
    threads.emplace_back([&, w] {
      // Worker w owns the tables w * 12 to w * 12 + 11; worker 3 with k = 5 uses table 41, so no
      // two workers meet on a table.
      for (int k = 0; k < 12; ++k) {
        json body{{"restaurantId", v.id},
                  {"tableId", tables[static_cast<size_t>(w * 12 + k)]},
                  {"items", {line(v.item_ids[k % 2], 1, k % 2 ? 250 : 100)}},
                  {"couponCode", nullptr}};
        auto r = v.staff.post("/orders", body);
        // Inside a thread's function a failed ASSERT only leaves that function, so the worker
        // stops while the others go on. The size check after the join catches the missing numbers.
        ASSERT_EQ(r.status, 201) << r.raw;
        // Taken after the reply has arrived, so the requests themselves overlap and only the
        // bookkeeping is serialised.
        std::lock_guard<std::mutex> g(m);
        bills.push_back(r.body["billNumber"].get<long>());
      }
    });
  for (auto& t : threads) t.join();
  // The replies arrive in no fixed order. Once sorted, element i must be i + 1, which rules out
  // gaps and repeats together.
  std::sort(bills.begin(), bills.end());
  ASSERT_EQ(bills.size(), 96u);
  for (size_t i = 0; i < bills.size(); ++i) EXPECT_EQ(bills[i], static_cast<long>(i + 1));
}

// Sets up one open and one paid order in one restaurant and an order in a second one, then checks
// what each caller can list or fetch.
TEST_F(Orders, ListsFilterByDayAndStatusAndNeverLeakOtherRestaurants) {
  auto v = make_venue(super(), "List Lounge");
  auto other = make_venue(super(), "Other Lounge");
  v.staff.post("/orders", order_body(v, 0, {line(v.item_ids[0], 1, 100)}));
  const std::string done = v.staff.post("/orders", order_body(v, 1, {line(v.item_ids[1], 1, 250)})).body["id"];
  v.staff.post("/orders/" + done + "/complete-payment", {{"paymentMethod", "CARD"}});
  other.staff.post("/orders", order_body(other, 0, {line(other.item_ids[0], 1, 100)}));
  auto all = v.admin.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(all.status, 200);
  // The second restaurant's order must not be counted, or there would be 3.
  EXPECT_EQ(all.body.size(), 2u);
  for (auto& o : all.body) {
    EXPECT_EQ(o["restaurantId"], v.id);
    EXPECT_FALSE(o["items"].empty());
  }
  // Today (as a UTC date) finds both; a day long past finds none; status filters.
  auto today = all.body[0]["createdAt"].get<std::string>().substr(0, 10);
  // Start and end are the same day and both orders are found, so the end date includes that whole
  // day.
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id + "&startDate=" + today + "&endDate=" + today).body.size(), 2u);
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id + "&startDate=2001-01-01&endDate=2001-01-31").body.size(), 0u);
  EXPECT_EQ(v.admin.get("/orders?restaurantId=" + v.id + "&status=COMPLETED").body.size(), 1u);
  // Asking openly for another restaurant's list is forbidden; fetching one of its orders by id
  // answers 404 instead, as checked below.
  EXPECT_EQ(v.staff.get("/orders?restaurantId=" + other.id).status, 403);
  EXPECT_EQ(v.staff.get("/orders/" + done).status, 200);
  // Another restaurant's order reads as an unknown id would: its existence is not the caller's to learn.
  EXPECT_EQ(other.staff.get("/orders/" + done).status, 404);
  EXPECT_EQ(other.staff.get("/orders/no-such-order").status, 404);
  // A list entry reads exactly like the order fetched alone.
  for (auto& o : all.body) EXPECT_EQ(o, v.admin.get("/orders/" + o["id"].get<std::string>()).body);
  // Without restaurantId a member gets its own restaurant's orders.
  EXPECT_EQ(v.staff.get("/orders").body.size(), 2u);
}

}  // namespace
}  // namespace zk::test

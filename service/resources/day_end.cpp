// The day-end report of a restaurant's business day (local time): the completed orders' stored figures summed,
// by payment method and by category, the open orders counted, the day's voids and cancelled orders listed. Two
// aggregate queries over the day's orders, served by the index on (restaurant_id, created_at).
#include <algorithm>
#include <cmath>
#include <map>

#include "service/auth/policy.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/modules.h"
#include "service/resources/voids.h"

namespace zk::service::day_end {

using db::v;
namespace in = input;

namespace {

// Sums are rounded once, at the end, to two decimals.
double rupees(double sum) { return std::round(sum * 100.0) / 100.0; }

// Unrounded figures of one group of orders. It holds a database row's group, the day's completed
// total and a payment method's share. For the share, split bills later correct only count and net,
// so the other fields still follow each order's main method.
struct Sums {
  std::int64_t count = 0;
  double gross = 0, discount = 0, cgst = 0, sgst = 0, tax = 0, round_off = 0, net = 0;
  Sums& operator+=(const Sums& o) {
    count += o.count;
    gross += o.gross;
    discount += o.discount;
    cgst += o.cgst;
    sgst += o.sgst;
    tax += o.tax;
    round_off += o.round_off;
    net += o.net;
    return *this;
  }
};

// Builds the whole answer for one day number. The day is passed as a count of days, so day + 1 is
// the next date even across a month's end.
json report(db::Connection& c, const std::string& rid, std::int64_t day, int offset) {
  // The range is half open: an order created exactly at the next local midnight belongs to the
  // next day, so no order is reported twice.
  const std::int64_t from = local_day_start(day, offset), to = local_day_start(day + 1, offset);
  Sums completed;
  std::int64_t open = 0;
  // Both stay empty when the day has no completed order, and the answer then carries null instead
  // of a bill number.
  std::optional<std::int64_t> first_bill, last_bill;
  std::map<std::string, Sums> by_method;
  for (const auto& row :
       c.query("SELECT status, payment_method, COUNT(*), MIN(bill_number), MAX(bill_number), SUM(total_amount), "
               "SUM(discount_amount), SUM(COALESCE(cgst_amount, tax_amount / 2)), "
               "SUM(COALESCE(sgst_amount, tax_amount / 2)), SUM(tax_amount), SUM(round_off_amount), SUM(final_amount) "
               "FROM orders WHERE restaurant_id = $1 AND created_at >= $2 AND created_at < $3 "
               "GROUP BY status, payment_method",
               {v(rid), v(from), v(to)})) {
    // Cells are taken in the order of the SELECT list, so a column added or moved there needs the
    // same change in the reads below.
    db::Cells r(row);
    const auto status = parse_order_status(r.text());
    const std::string method = r.text();
    Sums group;
    group.count = r.i64();
    const std::int64_t lowest_bill = r.i64(), highest_bill = r.i64();
    group.gross = r.f64();
    group.discount = r.f64();
    group.cgst = r.f64();
    group.sgst = r.f64();
    group.tax = r.f64();
    group.round_off = r.f64();
    group.net = r.f64();
    // Open orders are only counted: their amounts may still change and stay out of every sum.
    if (status == OrderStatus::pending) {
      open += group.count;
      continue;
    }
    // A status that does not parse ends here too and adds nothing to the report.
    if (status != OrderStatus::completed) continue;
    // The same group feeds the day's total and its method's share. The split-bill correction below
    // touches only the shares, so netAmount remains the sum of final_amount.
    completed += group;
    by_method[method] += group;
    // The first completed group seeds both ends through value_or. Groups with bills 12 to 20 and 9
    // to 15 give 9 and 20.
    first_bill = std::min(first_bill.value_or(lowest_bill), lowest_bill);
    last_bill = std::max(last_bill.value_or(highest_bill), highest_bill);
  }

  // A bill paid with several methods counts once under each of them, with that method's part.
  for (const auto& row : c.query("SELECT payment_method, final_amount, payments FROM orders WHERE restaurant_id = $1 "
                                 "AND created_at >= $2 AND created_at < $3 AND status = 'COMPLETED' "
                                 "AND payments IS NOT NULL",
                                 {v(rid), v(from), v(to)})) {
    // With exceptions off, malformed text yields a discarded value that is not an array, so that
    // order stays wholly under its main method.
    auto parts = json::parse(row.text(2), nullptr, /*allow_exceptions=*/false);
    if (!parts.is_array()) continue;
    // The first query put the full bill under the main method, so it is taken out before the parts
    // go in. A 500 bill under CASH with parts CASH 300 and UPI 200 ends as CASH 300 and UPI 200,
    // counted once in each.
    auto& main = by_method[row.text(0)];
    main.count -= 1;
    main.net -= row.f64(1);
    // Parts of one method are merged first, so that CASH 100 and CASH 50 on one bill raise the
    // CASH count by 1, not 2.
    std::map<std::string, double> paid;
    for (const auto& part : parts)
      if (part.is_object() && part.value("method", json()).is_string() && part.value("amount", json()).is_number())
        paid[part["method"].get<std::string>()] += part["amount"].get<double>();
    for (const auto& [method, amount] : paid) {
      by_method[method].count += 1;
      by_method[method].net += amount;
    }
  }
  json methods = json::array();
  // The map yields methods in alphabetical order; one whose count was corrected down to zero is
  // dropped.
  for (const auto& [method, s] : by_method)
    if (s.count > 0) methods.push_back({{"method", method}, {"count", s.count}, {"amount", rupees(s.net)}});

  struct Category {
    std::string name;
    std::int64_t quantity;
    double amount;
  };
  std::vector<Category> categories;
  // Grouped by the category name kept on the order line, not by the menu's current categories.
  // Amounts are price times quantity before discount and tax, so they compare with grossAmount,
  // not netAmount.
  for (const auto& r :
       c.query("SELECT i.category_name, SUM(i.quantity), SUM(i.price * i.quantity) FROM orders o "
               "JOIN order_items i ON i.restaurant_id = o.restaurant_id AND i.order_id = o.id "
               "WHERE o.restaurant_id = $1 AND o.created_at >= $2 AND o.created_at < $3 AND o.status = 'COMPLETED' "
               "GROUP BY i.category_name",
               {v(rid), v(from), v(to)})) {
    db::Cells cells(r);
    Category k;
    k.name = cells.text();
    k.quantity = cells.i64();
    k.amount = rupees(cells.f64());
    categories.push_back(std::move(k));
  }
  // Best-selling category first. Amounts are already rounded, so two that show the same figure are
  // ordered by name and the list is stable between calls.
  std::sort(categories.begin(), categories.end(), [](const Category& a, const Category& b) {
    return a.amount != b.amount ? a.amount > b.amount : a.name < b.name;
  });
  json by_category = json::array();
  for (const auto& k : categories)
    by_category.push_back({{"category", k.name}, {"quantity", k.quantity}, {"amount", k.amount}});

  auto bill = [](const std::optional<std::int64_t>& n) { return n ? json(*n) : json(nullptr); };
  // Takes the same bounds as the queries above, so voids and cancellations cover the same local
  // day.
  json taken_off = voids::day_report(c, rid, from, to);
  return json{{"date", format_date(civil_from_days(day))},
              {"firstBillNumber", bill(first_bill)},
              {"lastBillNumber", bill(last_bill)},
              {"completedOrders", completed.count},
              {"openOrders", open},
              {"grossAmount", rupees(completed.gross)},
              {"discountAmount", rupees(completed.discount)},
              {"taxableAmount", rupees(completed.gross - completed.discount)},
              {"cgstAmount", rupees(completed.cgst)},
              {"sgstAmount", rupees(completed.sgst)},
              {"taxAmount", rupees(completed.tax)},
              {"roundOffAmount", rupees(completed.round_off)},
              {"netAmount", rupees(completed.net)},
              {"byPaymentMethod", std::move(methods)},
              {"byCategory", std::move(by_category)},
              {"voids", std::move(taken_off["voids"])},
              {"cancelledOrders", std::move(taken_off["cancelledOrders"])},
              {"generatedAt", iso_utc(now_ms())}};
}

}  // namespace

// The handler keeps app by reference, so app must outlive the router's use of it.
void register_routes(Router& router, AppContext& app) {
  // ?date=YYYY-MM-DD (the restaurant's local business day; today when absent). ADMIN and STAFF see their own
  // restaurant; the super-administrator names one with restaurantId.
  access::PolicyRoutes routes(router, app);
  routes.add("GET", "/analytics/day-end", {access::Rule::member, access::Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    const int offset = app.settings.utc_offset_minutes;
    std::int64_t day = local_day(now_ms(), offset);
    if (auto date = in::optional_query(req, "date")) {
      auto parsed = parse_date(*date);
      if (!parsed) throw bad_request("Invalid date");
      // Converted to the same day count that local_day gives, so report treats a named date and
      // today alike.
      day = days_from_civil(*parsed);
    }
    json out;
    db::read_tx(app.db, [&](db::Connection& c) {
      // Without this check an unknown restaurant would get a report full of zeros instead of a
      // not-found answer.
      if (c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) throw not_found("Restaurant not found");
      out = report(c, rid, day, offset);
    });
    return ApiResponse::ok(std::move(out));
  });
}

}  // namespace zk::service::day_end

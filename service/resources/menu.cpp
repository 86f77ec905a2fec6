// Menu: categories (deleting one deletes its items) and items; bulk import matching categories by name.
#include <algorithm>
#include <cctype>
#include <map>

#include "common/text/ascii_text.h"
#include "service/auth/access.h"
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/modules.h"
#include "service/resources/views.h"

namespace zk::service::menu {

using db::v;
namespace in = input;

namespace {

// Stored when a new or imported item brings no image; an edit falls back to the item's current
// image instead.
constexpr const char* kDefaultImage = "🍕";

using views::CategoryRow;
using views::MenuItemRow;

// Stops before the WHERE so that callers append their own condition, using the aliases m and c.
// The inner join leaves out an item whose category is not found in the same restaurant.
std::string item_select() {
  return std::string("SELECT ") + MenuItemRow::kColumns +
         " FROM menu_items m JOIN categories c ON c.restaurant_id = m.restaurant_id AND c.id = m.category_id ";
}

// Looks the item up by its id alone. Callers that change an item take the restaurant from the
// returned row, not from the request body.
MenuItemRow item_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(item_select() + "WHERE m.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Menu item not found");
  return MenuItemRow::from_row(rows[0]);
}

// Also by id alone; it serves both to read back a new category and to find the restaurant of one
// being deleted.
CategoryRow category_row(db::Connection& c, const std::string& id) {
  auto rows = c.query(std::string("SELECT ") + CategoryRow::kColumns + " FROM categories c WHERE c.id = $1", {v(id)});
  if (rows.empty()) throw not_found("Category not found");
  return CategoryRow::from_row(rows[0]);
}

// Matches restaurant and category together, so an item cannot be put under another restaurant's
// category, where the join in item_select would no longer find it.
void require_category_of(db::Connection& c, const std::string& rid, const std::string& category_id) {
  if (c.query("SELECT 1 FROM categories WHERE restaurant_id = $1 AND id = $2", {v(rid), v(category_id)}).empty())
    throw not_found("Category not found");
}

// Returns the price unchanged or throws; nothing is rounded. 12.34 passes, 12.345 is refused.
double checked_price(double p) {
  // Written as a negated range because every comparison with NaN is false: NaN fails the range and
  // is refused as well.
  if (!(p >= 0 && p <= kMaxPrice)) throw bad_request("price must be a number from 0 to 1000000000");
  if (!is_whole_paise(p)) throw bad_request("price must be in whole paise (at most two decimals)");
  return p;
}

// Keeps the current price of the items `where` selects (a condition on m.restaurant_id = $1 and $2) as their
// price until now: they are about to change price or disappear.
void remember_prices(db::Connection& c, const char* where, const std::string& rid, const std::string& key) {
  // Must run before the UPDATE or DELETE it accompanies, since the SELECT copies the price still
  // in the table. orders::place reads these rows to accept a price the item had within the last
  // day and to price an item deleted since. The condition is joined into the SQL text, so it must
  // be a constant from this code; values go through key.
  c.execute(std::string("INSERT INTO menu_price_history (restaurant_id, menu_item_id, price, until) "
                        "SELECT m.restaurant_id, m.id, m.price, $3 FROM menu_items m WHERE m.restaurant_id = $1 AND ") +
                where,
            {v(rid), v(key), v(now_ms())});
}

// A trimmed image text (an emoji or a URL), or the default picture when blank.
std::string image_or_default(const std::optional<std::string>& image, const std::string& fallback) {
  // The fallback decides what a blank means: the default picture for a new item, no change for an
  // edited one.
  return image && !trim_copy(*image).empty() ? trim_copy(*image) : fallback;
}

// The form in which import compares category names: " Starters " and "starters" give the same key.
// It is used for matching only and is never stored.
std::string category_key(const std::string& name) {
  std::string k = trim_copy(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which the
  // bytes of non-ASCII names can be where char is signed.
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return k;
}

}  // namespace

using access::Rule;
using access::Scope;

// Reading needs Rule::member and every change needs Rule::manager. The handlers hold app by
// reference, so it must outlive them.
void register_routes(Router& router, AppContext& app) {
  const Scope item_record = Scope::record("menu_items", "Menu item not found");
  access::PolicyRoutes routes(router, app);

  routes.add("GET", "/categories", {Rule::member, Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    json out = json::array();
    // The id breaks ties between categories created in the same millisecond, so the order does not
    // vary between calls.
    for (const auto& r :
         app.db.conn().query(std::string("SELECT ") + CategoryRow::kColumns +
                                 " FROM categories c WHERE c.restaurant_id = $1 ORDER BY c.created_at, c.id",
                             {v(rid)}))
      out.push_back(views::category_json(CategoryRow::from_row(r)));
    return ApiResponse::ok(std::move(out));
  });

  routes.add("POST", "/categories", {Rule::manager, Scope::body()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& rid = req.restaurant_id;
    // A client may choose the id itself; otherwise a fresh one is made.
    auto id = in::optional_id(body, "id").value_or(new_uuid());
    auto name = in::required_text(body, "name", kMaxNameChars);
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      if (c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) throw not_found("Restaurant not found");
      // Checked over all restaurants, not just this one, because category_row and the
      // /categories/:id route find a category by id alone.
      if (!c.query("SELECT 1 FROM categories WHERE id = $1", {v(id)}).empty())
        throw conflict("duplicate: a category with this id already exists");
      auto now = now_ms();
      c.execute("INSERT INTO categories (restaurant_id, id, name, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)",
                {v(rid), v(id), v(name), v(now)});
      // Read back inside the transaction, so the answer shows the row as stored.
      out = views::category_json(category_row(c, id));
    });
    return ApiResponse::created(std::move(out));
  });

  routes.add(
      "DELETE", "/categories/:id", {Rule::manager, Scope::record("categories", "Category not found")},
      [&app](ApiRequest& req) {
        db::write_tx(app.db, [&](db::Connection& c) {
          auto category = category_row(c, req.param("id"));
          const std::string& rid = category.restaurant_id;
          // Prices are saved for every item of the category in one statement, and this has to come
          // first: after the deletion there would be nothing left to copy.
          remember_prices(c, "m.category_id = $2", rid, category.id);
          // Items go before their category, so that no item is left pointing at a category that is
          // gone.
          c.execute("DELETE FROM menu_items WHERE restaurant_id = $1 AND category_id = $2", {v(rid), v(category.id)});
          c.execute("DELETE FROM categories WHERE restaurant_id = $1 AND id = $2", {v(rid), v(category.id)});
        });
        return ApiResponse::no_content();
      });

  routes.add("GET", "/menu-items", {Rule::member, Scope::query()}, [&app](ApiRequest& req) {
    const auto& rid = req.restaurant_id;
    auto category = in::optional_query(req, "categoryId");
    json out = json::array();
    // One statement serves both cases: without a categoryId the first half of the OR holds for
    // every row and the restaurant's whole menu is returned.
    for (const auto& r :
         app.db.conn().query(item_select() + "WHERE m.restaurant_id = $1 AND ($2 = '' OR m.category_id = $2) "
                                             "ORDER BY m.created_at, m.id",
                             {v(rid), v(category.value_or(""))}))
      out.push_back(views::menu_item_json(MenuItemRow::from_row(r)));
    return ApiResponse::ok(std::move(out));
  });

  routes.add("POST", "/menu-items", {Rule::manager, Scope::body()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& rid = req.restaurant_id;
    auto id = in::optional_id(body, "id").value_or(new_uuid());
    auto name = in::required_text(body, "name", kMaxNameChars);
    // The price is mandatory here, unlike in the bulk import, where a missing one becomes 0.
    auto price = checked_price(in::required_number(body, "price"));
    auto category = in::required_id(body, "categoryId");
    auto image = in::optional_text(body, "image", kMaxImageChars);
    auto description = in::optional_multiline_text(body, "description", kMaxDescriptionChars).value_or("");
    auto available = in::optional_bool(body, "isAvailable").value_or(true);
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      // The category must already exist; only the bulk import creates missing ones.
      require_category_of(c, rid, category);
      // Ids are unique across restaurants, since item_row and the /menu-items/:id routes use the
      // id without a restaurant.
      if (!c.query("SELECT 1 FROM menu_items WHERE id = $1", {v(id)}).empty())
        throw conflict("duplicate: a menu item with this id already exists");
      auto now = now_ms();
      c.execute(
          "INSERT INTO menu_items (restaurant_id, id, category_id, name, price, image, description, is_available, "
          "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9)",
          {v(rid), v(id), v(category), v(name), v(price), v(image_or_default(image, kDefaultImage)), v(description),
           v(available), v(now)});
      out = views::menu_item_json(item_row(c, id));
    });
    return ApiResponse::created(std::move(out));
  });

  // A partial edit: fields left out keep their value. The handler reads the current row, overlays
  // what was sent and writes all editable columns back.
  routes.add("PATCH", "/menu-items/:id", {Rule::manager, item_record}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    auto name = in::optional_text(body, "name", kMaxNameChars);
    // An absent name is fine and keeps the old one; only a name that was sent and is blank is
    // refused.
    if (name && is_blank(*name)) throw bad_request("name must not be empty");
    auto price = in::optional_number(body, "price");
    // Called only for its exceptions; the price itself is used unchanged further down.
    if (price) checked_price(*price);
    auto category = in::optional_id(body, "categoryId");
    auto image = in::optional_text(body, "image", kMaxImageChars);
    auto description = in::optional_multiline_text(body, "description", kMaxDescriptionChars);
    auto available = in::optional_bool(body, "isAvailable");
    json out;
    db::write_tx(app.db, [&](db::Connection& c) {
      auto item = item_row(c, req.param("id"));
      const std::string rid = item.restaurant_id;
      // Checked against the item's own restaurant, so an edit cannot move it to a category
      // elsewhere.
      if (category) require_category_of(c, rid, *category);
      // Only a real change is recorded: going from 120 to 150 keeps 120 in the history, while
      // sending 120 again adds no row.
      if (price && *price != item.price) remember_prices(c, "m.id = $2", rid, item.id);
      // Each value_or falls back to the row read above in the same transaction, so omitted fields
      // are rewritten with what they held.
      c.execute(
          "UPDATE menu_items SET name = $2, price = $3, category_id = $4, image = $5, description = $6, "
          "is_available = $7, updated_at = $8 WHERE id = $1",
          {v(item.id), v(name ? trim_copy(*name) : item.name), v(price.value_or(item.price)),
           v(category.value_or(item.category_id)), v(image_or_default(image, item.image)),
           v(description.value_or(item.description)), v(available.value_or(item.is_available)), v(now_ms())});
      out = views::menu_item_json(item_row(c, item.id));
    });
    return ApiResponse::ok(std::move(out));
  });

  routes.add("DELETE", "/menu-items/:id", {Rule::manager, item_record}, [&app](ApiRequest& req) {
    db::write_tx(app.db, [&](db::Connection& c) {
      auto item = item_row(c, req.param("id"));
      // The saved price is what lets an order taken before the deletion still be billed:
      // orders::place uses the latest history row when the item is gone.
      remember_prices(c, "m.id = $2", item.restaurant_id, item.id);
      c.execute("DELETE FROM menu_items WHERE restaurant_id = $1 AND id = $2", {v(item.restaurant_id), v(item.id)});
    });
    return ApiResponse::no_content();
  });

  // Items of several restaurants may be named at once: each is checked before anything is deleted.
  routes.add("POST", "/menu-items/bulk-delete", {Rule::manager, Scope::handler()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    if (!in::has(body, "ids") || !body.at("ids").is_array()) throw bad_request("ids must be an array");
    std::vector<std::string> ids;
    for (const auto& id : body.at("ids")) {
      // The type is tested first because get<std::string> throws on a value that is not a string.
      // One malformed id refuses the whole request, whereas a well-formed unknown id is merely
      // skipped.
      if (!id.is_string() || !is_valid_id(id.get<std::string>())) throw bad_request("ids must hold ids");
      ids.push_back(id.get<std::string>());
    }
    if (ids.size() > 10000) throw bad_request("At most 10000 ids at once");
    std::int64_t count = 0;
    db::write_tx(app.db, [&](db::Connection& c) {
      // Every known id must belong to a restaurant the caller manages; unknown ids are skipped.
      std::vector<std::pair<std::string, std::string>> found;
      // First pass: look up and check permission only. A refusal for any id leaves the transaction
      // by exception before the second pass has deleted anything.
      for (const auto& id : ids) {
        auto rows = c.query("SELECT restaurant_id FROM menu_items WHERE id = $1", {v(id)});
        if (rows.empty()) continue;
        access::require(req.caller(), Rule::manager, rows[0].text(0));
        found.emplace_back(rows[0].text(0), id);
      }
      // An id sent twice is in the list twice, but its second turn finds no row: no price is saved
      // and the DELETE affects 0 rows. Sending a, a and an unknown x removes one item.
      for (const auto& [rid, id] : found) {
        remember_prices(c, "m.id = $2", rid, id);
        count += c.execute("DELETE FROM menu_items WHERE restaurant_id = $1 AND id = $2", {v(rid), v(id)});
      }
    });
    return ApiResponse::ok(json{{"count", count}});
  });

  // Every row is validated before the transaction opens, and all inserts share that transaction,
  // so a bad row 40 means that rows 1 to 39 are not imported either.
  routes.add("POST", "/menu-items/bulk", {Rule::manager, Scope::body()}, [&app](ApiRequest& req) {
    const auto& body = in::object_body(req);
    const auto& rid = req.restaurant_id;
    if (!in::has(body, "items") || !body.at("items").is_array()) throw bad_request("items must be an array");
    const auto& items = body.at("items");
    if (items.empty()) throw bad_request("No menu items to import");
    if (items.size() > 5000) throw bad_request("At most 5000 menu items per import");
    // One validated import row. Its category is still a name; the id is looked up or created
    // inside the transaction.
    struct Row {
      std::string name, category, image, description;
      double price;
      bool available;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      // Counted from 1 for people: the item at index 2 is reported as "Row 3: ".
      const std::string where = "Row " + std::to_string(i + 1) + ": ";
      if (!it.is_object()) throw bad_request(where + "each item must be an object");
      try {
        Row r;
        r.name = in::required_text(it, "name", kMaxNameChars);
        // A missing price is imported as 0, and still passes through the same range and paise
        // checks.
        r.price = checked_price(in::optional_number(it, "price").value_or(0));
        r.category = trim_copy(in::optional_text(it, "category", kMaxNameChars).value_or(""));
        // Rows without a category share this one, which is matched or created like any other name.
        if (r.category.empty()) r.category = "General";
        r.image = image_or_default(in::optional_text(it, "image", kMaxImageChars), kDefaultImage);
        r.description = trim_copy(in::optional_multiline_text(it, "description", kMaxDescriptionChars).value_or(""));
        r.available = in::optional_bool(it, "isAvailable").value_or(true);
        rows.push_back(std::move(r));
      } catch (const ApiError& e) {
        // Field errors from the input helpers and checked_price gain the row number here, so the
        // user can find the faulty row.
        throw bad_request(where + e.what());
      }
    }
    std::int64_t count = 0;
    db::write_tx(app.db, [&](db::Connection& c) {
      if (c.query("SELECT 1 FROM restaurants WHERE id = $1", {v(rid)}).empty()) throw not_found("Restaurant not found");
      std::map<std::string, std::string> categories;  // trimmed lower-case name -> id
      // emplace keeps the first entry for a key, and rows come oldest first: if two categories
      // differ only in case or outer spaces, items go to the older one.
      for (const auto& r :
           c.query("SELECT id, name FROM categories WHERE restaurant_id = $1 ORDER BY created_at, id", {v(rid)}))
        categories.emplace(category_key(r.text(1)), r.text(0));
      // Each new record a millisecond apart, so lists keep the file's order.
      std::int64_t tick = now_ms();
      // Later rows see categories created by earlier ones. "Desserts" followed by "desserts"
      // creates a single category, spelled as in the first row.
      for (const auto& r : rows) {
        auto key = category_key(r.category);
        auto it = categories.find(key);
        if (it == categories.end()) {
          auto id = new_uuid();
          // The category takes the tick before its first item. Starting at 1000, a new category
          // gets 1000, its item 1001 and the next item in it 1002.
          c.execute(
              "INSERT INTO categories (restaurant_id, id, name, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)",
              {v(rid), v(id), v(r.category), v(tick++)});
          // The new id enters the map at once, both for this row's insert and for later rows with
          // the same key.
          it = categories.emplace(key, id).first;
        }
        // Items are never matched with existing ones: each row gets a new id, so importing the
        // same list twice adds every dish twice.
        c.execute(
            "INSERT INTO menu_items (restaurant_id, id, category_id, name, price, image, description, is_available, "
            "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9)",
            {v(rid), v(new_uuid()), v(it->second), v(r.name), v(r.price), v(r.image), v(r.description), v(r.available),
             v(tick++)});
        ++count;
      }
    });
    return ApiResponse::created(
        json{{"count", count}, {"message", "Imported " + std::to_string(count) + " menu items"}});
  });
}

}  // namespace zk::service::menu

#include "host/files/order_log.h"

#include <ctime>

#include "host/io/log_file.h"
#include "host/io/utf8_path.h"
#include "host/text/decimal_text.h"
#include "host/text/unicode_text.h"

namespace zk {
namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

std::string first_text(const Json& value, std::string_view a, std::string_view b) {
  if (auto t = order_text(value, a)) return *t;
  return order_text(value, b).value_or("");
}

std::string amount(const Json& order, std::string_view camel, std::string_view snake) {
  return shortest_decimal(order_number(order, camel).value_or(order_number(order, snake).value_or(0.0)));
}

std::string bill_number(const Json& order) {
  if (auto n = order_int(order, "billNumber")) return std::to_string(*n);
  return std::to_string(order_int(order, "bill_number").value_or(0));
}

std::string table_number(const Json& order) {
  const Json& table = order_member(order, "table");
  if (auto t = order_text(table, "number")) return *t;
  if (auto t = order_text(order, "tableNumber")) return *t;
  if (auto n = order_int(table, "number")) return std::to_string(*n);
  return "N/A";
}

std::string logged_item_name(const Json& item) {
  if (auto t = order_text(order_member(item, "menuItem"), "name")) return *t;
  if (auto t = order_text(order_member(item, "menu_item"), "name")) return *t;
  if (auto t = order_text(item, "menuItemName")) return *t;
  if (auto t = order_text(item, "name")) return *t;
  return "Unknown";
}

std::string item_list(const Json& order) {
  std::string list;
  for (const Json& item : order_items(order)) {
    if (!list.empty()) list += "; ";
    list += logged_item_name(item) + " (x" + std::to_string(order_int(item, "quantity").value_or(1)) + ")";
  }
  return list;
}

Failure failed_to(std::string_view what, std::error_code error) { return failure(std::string(what) + error.message()); }

}  // namespace

std::string order_log_file_name(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char year[16];
  std::snprintf(year, sizeof year, "%04d", utc.tm_year + 1900);
  return std::string(kMonthNames[utc.tm_mon]) + "_" + year + "_Orders.csv";
}

namespace {
bool plain_number(std::string_view text) {
  size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  size_t digits = 0, point = 0;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      ++digits;
    else if (text[i] == '.' && point++ == 0 && digits > 0 && i + 1 < text.size())
      continue;
    else
      return false;
  }
  return digits > 0;
}
}  // namespace

std::string csv_quoted(std::string_view text) {
  std::string field = "\"";
  // A spreadsheet runs a cell that starts like a formula: such a text (a table or item named "=HYPERLINK(...)")
  // is kept as text by a leading apostrophe. Plain numbers are numbers, never formulas.
  static constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  if (!text.empty() && kFormulaStarts.find(text[0]) != std::string_view::npos && !plain_number(text))
    field.push_back('\'');
  for (char c : text) {
    if (c == '"') field.push_back('"');
    field.push_back(c);
  }
  field.push_back('"');
  return field;
}

std::string order_log_row(const Json& order) {
  std::string row;
  row += bill_number(order) + ",";
  row += csv_quoted(order_text(order, "id").value_or("")) + ",";
  row += csv_quoted(first_text(order, "createdAt", "created_at")) + ",";
  row += csv_quoted(table_number(order)) + ",";
  row += amount(order, "totalAmount", "total_amount") + ",";
  row += amount(order, "taxAmount", "tax_amount") + ",";
  row += amount(order, "finalAmount", "final_amount") + ",";
  const auto payment = order_text(order, "paymentMethod");
  row += csv_quoted(payment ? *payment : order_text(order, "payment_method").value_or("CASH")) + ",";
  row += csv_quoted(order_text(order, "status").value_or("PENDING")) + ",";
  row += csv_quoted(item_list(order)) + "\n";
  return row;
}

CommandResult save_order_locally(std::string_view order_json, const std::string& target_dir,
                                 std::chrono::system_clock::time_point now) {
  const auto order = parse_order_json(order_json);
  if (!order) return failure("Failed to parse order JSON: " + order.error());

  const std::filesystem::path folder = path_from_utf8(target_dir) / kOrderLogFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return failed_to("Failed to create folder: ", error);

  const std::filesystem::path file = folder / order_log_file_name(now);
  if (auto failed = append_log_row(folder, file, kOrderLogHeader, order_log_row(*order))) {
    switch (failed->step) {
      case LogAppendFailure::Step::kOpen:
        return failed_to("Failed to open CSV file: ", failed->error);
      case LogAppendFailure::Step::kHeader:
        return failed_to("Failed to write header: ", failed->error);
      case LogAppendFailure::Step::kRow:
        break;
    }
    return failed_to("Failed to write order row: ", failed->error);
  }
  return utf8_lossy(path_to_utf8(file));
}

}  // namespace zk

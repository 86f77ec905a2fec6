/*
 * Turns one order's JSON into a CSV line and appends it to the file of the current month. The
 * order is parsed first, then the folder is made, the month's file opened or created, and the row
 * written and closed; the first failure ends the call with its text. The small helpers above the
 * row builder each pick one column's value, trying several spellings of a field before a default.
 * Several writers may share a file, so opening it settles who writes the header, and rows go in
 * through append mode.
 */
#include "host/files/order_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "common/io/full_write.h"
#include "common/io/unique_fd.h"
#include "host/text/decimal_text.h"
#include "host/text/unicode_text.h"

namespace zk {
namespace {

// Indexed by tm_mon, which counts from 0, so January must stay first.
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

std::string first_text(const Json& value, std::string_view a, std::string_view b) {
  if (auto t = order_text(value, a)) return *t;
  return order_text(value, b).value_or("");
}

// The camel-case field wins over the snake-case one, and an order with neither gets 0.
std::string amount(const Json& order, std::string_view camel, std::string_view snake) {
  return shortest_decimal(order_number(order, camel).value_or(order_number(order, snake).value_or(0.0)));
}

std::string bill_number(const Json& order) {
  if (auto n = order_int(order, "billNumber")) return std::to_string(*n);
  return std::to_string(order_int(order, "bill_number").value_or(0));
}

// Texts are preferred over an integer: the table's own number as text, then tableNumber, and only
// then the table's number as an integer.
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

// Two items give "Tea (x2); Cake (x1)". A missing quantity counts as 1, and an order without items
// gives an empty text.
std::string item_list(const Json& order) {
  std::string list;
  for (const Json& item : order_items(order)) {
    if (!list.empty()) list += "; ";
    list += logged_item_name(item) + " (x" + std::to_string(order_int(item, "quantity").value_or(1)) + ")";
  }
  return list;
}

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

Failure failed_to(std::string_view what, std::error_code error) { return failure(std::string(what) + error.message()); }

// A new month's file once its header is written into it; a failure is the complete error text.
Result<UniqueFd> with_header(UniqueFd fd) {
  // The descriptor is owned here, so a failed write closes it; an unnamed file disappears with
  // that.
  if (auto error = write_all(fd.get(), kOrderLogHeader)) return failed_to("Failed to write header: ", error);
  return fd;
}

// A file that does not exist yet is created with its header by exactly one writer: it is written
// unnamed and linked into place, which fails when another writer's file got there first; folders
// without unnamed files (FAT, network shares) create it exclusively instead. So the header is
// written once, and only by the writer that created the file.
Result<UniqueFd> open_month_file(const std::filesystem::path& folder, const std::filesystem::path& file) {
  // Each EEXIST means another name appeared between the steps, so the search starts again; four
  // rounds keep it from looping forever.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Opened without O_CREAT, so that ENOENT reveals a month with no file yet. O_APPEND puts each
    // write at the current end, after rows other writers added.
    UniqueFd existing(open_retrying(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (existing) return existing;
    if (errno != ENOENT) return failed_to("Failed to open CSV file: ", last_error());

    UniqueFd unnamed(open_retrying(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (unnamed) {
      // The header goes in before the file has a name, so nobody can open it without one.
      ZK_TRY_ASSIGN(unnamed, with_header(std::move(unnamed)));
      const std::string name = "/proc/self/fd/" + std::to_string(unnamed.get());
      // The /proc entry is a link to the open file, and AT_SYMLINK_FOLLOW makes linkat name that
      // file rather than the entry.
      if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        // Once linked, others may append too. The descriptor was opened without O_APPEND, so its
        // own position could otherwise overwrite their rows.
        if (::fcntl(unnamed.get(), F_SETFL, O_APPEND) != 0) return failed_to("Failed to open CSV file: ", last_error());
        return unnamed;
      }
      if (errno == EEXIST) continue;  // another writer created it: append to theirs
    }

    // Reached when unnamed files are unavailable or the link failed for another reason than an
    // existing name. O_EXCL lets just one writer create the file.
    UniqueFd created(open_retrying(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666));
    if (!created) {
      if (errno == EEXIST) continue;
      return failed_to("Failed to open CSV file: ", last_error());
    }
    return with_header(std::move(created));
  }
  // The name keeps appearing and vanishing (a dangling link, say).
  return failed_to("Failed to open CSV file: ", std::make_error_code(std::errc::file_exists));
}

}  // namespace

std::string order_log_file_name(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  // UTC decides the month: an order at 23:30 on 31 March in a zone two hours behind UTC falls on 1
  // April and goes to the April file.
  gmtime_r(&seconds, &utc);
  char year[16];
  // tm_year counts from 1900, so 125 gives 2025.
  std::snprintf(year, sizeof year, "%04d", utc.tm_year + 1900);
  return std::string(kMonthNames[utc.tm_mon]) + "_" + year + "_Orders.csv";
}

std::string csv_quoted(std::string_view text) {
  std::string field = "\"";
  for (char c : text) {
    // A quote is written twice, so a"b becomes "a""b" and does not end the field early.
    if (c == '"') field.push_back('"');
    field.push_back(c);
  }
  field.push_back('"');
  return field;
}

// The order of the fields must match kOrderLogHeader. Bill number and amounts stay unquoted, so
// bill 12 with id a1 starts as 12,"a1", and so on.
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
  // Parsing comes before any work on the disk, so bad JSON creates neither folder nor file.
  const auto order = parse_order_json(order_json);
  if (!order) return failure("Failed to parse order JSON: " + order.error());

  const std::filesystem::path folder = std::filesystem::path(target_dir) / kOrderLogFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return failed_to("Failed to create folder: ", error);

  const std::filesystem::path file = folder / order_log_file_name(now);
  ZK_TRY_ASSIGN(UniqueFd log, open_month_file(folder, file));
  if ((error = write_all(log.get(), order_log_row(*order)))) return failed_to("Failed to write order row: ", error);
  // Closed explicitly because some file systems report a failed write only at close.
  if ((error = log.close())) return failed_to("Failed to write order row: ", error);
  return utf8_lossy(file.string());
}

}  // namespace zk

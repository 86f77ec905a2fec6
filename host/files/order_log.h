// The monthly order log: one CSV row per placed or paid order, one file per UTC month, in the
// subfolder "LocalOrders" of the folder the user chose.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/command_types.h"
#include "host/order/order_reader.h"

namespace zk {

inline constexpr std::string_view kOrderLogHeader =
    "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final Amount,Payment Method,Status,Items\n";
inline constexpr const char* kOrderLogFolder = "LocalOrders";

// "March_2025_Orders.csv": the English month name and four-digit year of the UTC date.
std::string order_log_file_name(std::chrono::system_clock::time_point now);

// A CSV text field: always quoted, inner double quotes doubled; a text starting with = + - @ tab or carriage
// return (other than a plain number) gets a leading apostrophe, so that a spreadsheet never runs it.
std::string csv_quoted(std::string_view text);

// The ten fields of one order, with its line feed.
std::string order_log_row(const Json& order);

// save_order_locally: appends the order's row (and the header to a new file); answers the file's
// path as text, or one error text.
CommandResult save_order_locally(std::string_view order_json, const std::string& target_dir,
                                 std::chrono::system_clock::time_point now);

}  // namespace zk

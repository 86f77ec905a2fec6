// Kitchen order ticket (KOT): which table ordered what, no prices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/order/order_reader.h"
#include "host/printing/ticket_time.h"

namespace zk {

// The quantity to print for each item of `items` (an array or null), in array order. Items not
// yet sent to the kitchen print their pending quantity; when nothing is pending the ticket is a
// reprint of the full quantities. The difference of two 64-bit quantities always fits an unsigned
// 64-bit value; 0 means the item is left out.
std::vector<std::uint64_t> kot_quantities(const Json& items);

// The ticket's ESC/POS bytes. `staff_name` absent prints "Staff".
// A cancellation ticket when the order carries "cancelled": {"reason": ...}: the heading "CANCELLED", the
// dishes taken off (its items) and the reason.
std::string build_kot(const Json& order, const std::optional<std::string>& staff_name, const LocalDateTime& now);

}  // namespace zk

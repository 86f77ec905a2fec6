/*
 * Turns an order into the kitchen's ticket, for new dishes or for a cancellation. The quantities
 * are settled for the whole list first, because one item with something pending changes what is
 * printed for the others. build_kot then walks the quantities and the items side by side by index.
 * Notes and the cancel reason pass through printable on their way to the writer.
 */
#include "host/printing/kitchen_ticket.h"

#include "host/printing/text_columns.h"
#include "host/printing/ticket_writer.h"
#include "host/text/unicode_text.h"

namespace zk {

// Builds both candidate lists in one pass and picks one at the end. Quantities 3 and 2 with 1 and
// 2 already printed give pending {2, 0}, so only the first dish prints; with 3 and 2 already
// printed nothing is pending and the full {3, 2} is returned.
std::vector<std::uint64_t> kot_quantities(const Json& items) {
  std::vector<std::uint64_t> full;
  std::vector<std::uint64_t> pending;
  bool anything_new = false;
  if (items.is_array()) {
    for (const Json& item : items) {
      const std::int64_t quantity = order_int(item, "quantity").value_or(0);
      const std::int64_t printed = order_int(item, "kotPrintedQuantity").value_or(0);
      // When quantity > printed the true difference lies in 1..2^64-1, so unsigned wrap-around
      // arithmetic gives it exactly.
      const std::uint64_t left =
          quantity > printed ? static_cast<std::uint64_t>(quantity) - static_cast<std::uint64_t>(printed) : 0;
      if (left > 0) anything_new = true;
      // Tested before the cast, which would turn -1 into a huge count.
      full.push_back(quantity > 0 ? static_cast<std::uint64_t>(quantity) : 0);
      pending.push_back(left);
    }
  }
  return anything_new ? pending : full;
}

namespace {
// Typed text without control characters, which the printer would take as commands.
std::string printable(std::string text) {
  // Without the cast, a signed char would make the bytes of non-ASCII UTF-8 letters negative,
  // hence below 0x20, and erase them. Line breaks are removed as well, so a two-line note becomes
  // one run of text.
  std::erase_if(text, [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; });
  return text;
}
}  // namespace

std::string build_kot(const Json& order, const std::optional<std::string>& staff_name, const LocalDateTime& now) {
  const Json& cancelled = order_member(order, "cancelled");
  // Only an object selects the cancellation layout; a plain true in this member still gives a
  // normal ticket.
  const bool cancelling = cancelled.is_object();
  TicketWriter w;
  w.initialise().align_centre().bold_on().double_height_and_width();
  w.text(cancelling ? "CANCELLED\n" : "KOT\n");
  w.normal_size().bold_off();
  w.text(centered_line(cancelling ? "** DO NOT PREPARE **" : "** KITCHEN ORDER TICKET **"));
  w.align_left().double_rule();
  w.text(two_column_line("TABLE  : " + table_label(order), "BILL NO: #" + bill_label(order)));
  w.text(two_column_line("DATE   : " + date_dmy(now), "TIME: " + time_hm(now)));
  w.text("CASHIER: " + staff_name.value_or("Staff") + "\n");
  w.single_rule().bold_on();
  w.text(two_column_line("ITEM", "QTY"));
  w.bold_off().single_rule();

  const Json& items = order_items(order);
  const std::vector<std::uint64_t> quantities = kot_quantities(items);
  // There is one quantity per element, zeros included, and none when the items are not an array,
  // so items[i] exists for every index reached.
  for (std::size_t i = 0; i < quantities.size(); ++i) {
    if (quantities[i] == 0) continue;
    std::string quantity = "x";
    quantity += std::to_string(quantities[i]);
    w.text(two_column_line(upper_case(item_name(items[i])), quantity));
    const auto note = order_text(items[i], "note");
    if (note && !note->empty()) w.text(wrapped_lines("  > ", printable(*note)));
  }

  w.double_rule();
  if (cancelling) w.text(wrapped_lines("REASON : ", printable(order_text(cancelled, "reason").value_or("-"))));
  w.align_centre().bold_on().double_height();
  w.text(cancelling ? "*** CANCELLED ***\n" : "*** NEW ORDER ***\n");
  w.normal_size().bold_off().align_left();
  w.double_rule().tail();
  return w.take_bytes();
}

}  // namespace zk

/*
 * Writes the opening and closing lines of a ticket into the caller's TicketWriter. The footer
 * relies on the alignment left by earlier calls, and the caller adds nothing after its cut.
 */
#include "host/printing/restaurant_header.h"

#include "host/text/unicode_text.h"

namespace zk {
namespace {

// Empty counts as absent, so no bare "Tel: " line is printed.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

void write_restaurant_header(TicketWriter& w, const RestaurantHeader& header) {
  w.initialise().align_centre().bold_on().double_height_and_width();
  w.text(upper_case(header.name.value_or("Zaykora")) + "\n");
  w.normal_size().bold_off();
  if (present(header.address)) w.text(*header.address + "\n");
  if (present(header.phone)) w.text("Tel: " + *header.phone + "\n");
  if (present(header.gst_number)) w.text("GSTIN: " + *header.gst_number + "\n");
}

void write_printed_footer(TicketWriter& w, const LocalDateTime& now) {
  w.text("Printed: " + date_dmy(now) + " " + time_hm(now) + "\n");
  w.text("Powered by Zaykora\n");
  w.align_left();
  w.double_rule().tail();
}

}  // namespace zk

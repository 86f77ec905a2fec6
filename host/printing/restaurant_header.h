// The restaurant's header at the top of the bill and the day-end report, and the footer at their end.
#pragma once

#include <optional>
#include <string>

#include "host/printing/ticket_time.h"
#include "host/printing/ticket_writer.h"

namespace zk {

struct RestaurantHeader {
  const std::optional<std::string>& name;
  const std::optional<std::string>& address;
  const std::optional<std::string>& phone;
  const std::optional<std::string>& gst_number;
};

// Initialises the printer, then centred: the upper-cased name in bold double size ("Zaykora" when
// absent), and the address, "Tel: " phone and "GSTIN: " number lines that are present and not
// empty. Leaves the alignment centred.
void write_restaurant_header(TicketWriter& w, const RestaurantHeader& header);

// "Printed: <date> <time>" and "Powered by Zaykora" (in the alignment set, centred on every ticket), then
// back to the left, a double rule and the paper feed and cut.
void write_printed_footer(TicketWriter& w, const LocalDateTime& now);

}  // namespace zk

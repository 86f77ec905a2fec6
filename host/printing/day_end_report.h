// The day-end report ticket: one business day's completed orders summed by the cloud service,
// printed 48 columns wide under the restaurant's header.
#pragma once

#include <string>

#include "host/command_types.h"
#include "host/order/order_reader.h"
#include "host/printing/ticket_time.h"

namespace zk {

// The report's ESC/POS bytes. `report` is the service's day-end answer; a missing or mistyped
// member reads as absent (0, "-", no rows), as for orders.
std::string build_day_end_report(const Json& report, const DayEndReportArgs& args, const LocalDateTime& now);

}  // namespace zk

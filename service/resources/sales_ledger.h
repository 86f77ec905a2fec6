// Completed sales per restaurant and local day (and per category), kept in step with the orders inside the
// same transactions: +1 when an order is completed, -1 when a completed order is deleted or purged.
// Analytics read these few rows instead of scanning a year of orders.
#pragma once

#include <string>

#include "service/storage/database.h"

namespace zk::service::ledger {

// Adds (sign +1) or removes (sign -1) one completed order's sale. Must run inside a write transaction, while
// the order and its lines still exist.
void record_sale(db::Connection& c, const std::string& restaurant_id, const std::string& order_id, int sign,
                 int offset_minutes);

// Drops the sales of whole local days [first_day, last_day] (their orders are being purged).
void forget_days(db::Connection& c, const std::string& restaurant_id, std::int64_t first_day, std::int64_t last_day);

// Rebuilds every row from the orders when the local-time offset differs from the one the rows were made with.
void rebuild_if_needed(db::Database& db, int offset_minutes);
void rebuild(db::Connection& c, int offset_minutes);

}  // namespace zk::service::ledger

// The one clock reading a ticket is built from, in the PC's local time.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zk {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Local time in the configured time zone (TZ, else the system zone).
LocalDateTime local_date_time(std::chrono::system_clock::time_point when);

std::string date_dmy(const LocalDateTime& t);  // "%d/%m/%Y"
std::string time_hm(const LocalDateTime& t);   // "%H:%M"
std::string time_hms(const LocalDateTime& t);  // "%H:%M:%S"

}  // namespace zk

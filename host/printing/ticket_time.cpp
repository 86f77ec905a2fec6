/*
 * Splits an instant into local calendar fields once, so that the date and time printed on a ticket
 * come from the same reading. The formatters only lay out those fields and never consult the
 * clock.
 */
#include "host/printing/ticket_time.h"

#include <cstdio>
#include <ctime>

namespace zk {

LocalDateTime local_date_time(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  tzset();  // pick up a TZ changed since the last reading
  localtime_r(&seconds, &parts);
  // std::tm counts years from 1900 and months from 0: March 2025 arrives as 125 and 2.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string date_dmy(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.day, t.month, t.year);
  return text;
}

std::string time_hm(const LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  return text;
}

std::string time_hms(const LocalDateTime& t) {
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

}  // namespace zk

// Time arithmetic on milliseconds since the Unix epoch: ISO texts, civil dates, local days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zk::service {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
inline constexpr std::int64_t kMsPerHour = 3'600'000;

std::int64_t now_ms();
// Tests replace the wall clock (to step it, say); nullptr puts the system clock back.
void set_clock_for_tests(std::int64_t (*clock)());

// "2025-03-15T10:20:30.123Z"
std::string iso_utc(std::int64_t ms);

// Parses ISO 8601 with optional fraction and a "Z" or "+hh:mm" zone; a bare date is midnight UTC.
std::optional<std::int64_t> parse_iso(const std::string& text);

struct CivilDate {
  int year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

std::int64_t days_from_civil(CivilDate d);
CivilDate civil_from_days(std::int64_t days);
unsigned days_in_month(int year, unsigned month);

// "YYYY-MM-DD" (exact form, a real calendar date).
std::optional<CivilDate> parse_date(const std::string& text);
std::string format_date(CivilDate d);

// Local day number (days since 1970-01-01 in local time) of an instant.
std::int64_t local_day(std::int64_t ms, int offset_minutes);
// The instant at which a local day begins.
std::int64_t local_day_start(std::int64_t day, int offset_minutes);

// "Jan".."Dec"
const char* month_abbrev(unsigned month);
// "Jan" -> 1 ... "Dec" -> 12, exact spelling.
std::optional<unsigned> month_from_abbrev(const std::string& name);

}  // namespace zk::service

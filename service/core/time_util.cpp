/*
 * Converts between epoch milliseconds, calendar dates and their texts, and supplies the current
 * time. Instants are split into a day number and a remainder by floor_div, and days_from_civil and
 * civil_from_days translate day numbers to dates and back. The parsers build on digits and
 * parse_date and answer nullopt for text they do not accept. The replaceable clock is the only
 * state that changes, and only now_ms reads it.
 */
#include "service/core/time_util.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace zk::service {

namespace {
// Atomic because the clock may be swapped while other threads ask for the time.
std::atomic<std::int64_t (*)()> test_clock{nullptr};
}  // namespace

void set_clock_for_tests(std::int64_t (*clock)()) { test_clock.store(clock); }

std::int64_t now_ms() {
  // Loaded once into a local, so a reset to nullptr cannot slip in between the test and the call.
  if (auto clock = test_clock.load(std::memory_order_relaxed)) return clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Howard Hinnant's civil calendar algorithms.
std::int64_t days_from_civil(CivilDate d) {
  // Years are counted from March, which puts the leap day last. January and February therefore
  // belong to the year before.
  std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Subtracting 399 makes the truncating division round down for negative years, keeping yoe
  // within 0 to 399.
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = (d.month + 9) % 12;
  std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 is the day count from 0000-03-01 to
  // 1970-01-01. For 1970-01-01 itself era is 4 and doe is 135080, so the result is 0.
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far before dividing by 365, so the last day of a leap year
  // does not spill into the next year.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

unsigned days_in_month(int year, unsigned month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[(month - 1) % 12];
}

static std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero. Stepping down for mixed signs puts -1 ms on day -1, so
  // iso_utc gets a remainder that is never negative and writes 1969-12-31T23:59:59.999Z.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::string iso_utc(std::int64_t ms) {
  std::int64_t days = floor_div(ms, kMsPerDay);
  std::int64_t rem = ms - days * kMsPerDay;
  CivilDate d = civil_from_days(days);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", d.year, d.month, d.day,
                static_cast<int>(rem / kMsPerHour), static_cast<int>(rem / 60000 % 60),
                static_cast<int>(rem / 1000 % 60), static_cast<int>(rem % 1000));
  return buf;
}

static bool digits(const std::string& s, size_t pos, size_t n, int& out) {
  // Callers rely on this bound when they pass a position at or past the end of the text.
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

std::optional<CivilDate> parse_date(const std::string& t) {
  int y, m, d;
  // The size test must come first, since it makes the fixed positions after it valid.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !digits(t, 0, 4, y) || !digits(t, 5, 2, m) || !digits(t, 8, 2, d))
    return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || static_cast<unsigned>(d) > days_in_month(y, static_cast<unsigned>(m)))
    return std::nullopt;
  return CivilDate{y, static_cast<unsigned>(m), static_cast<unsigned>(d)};
}

std::string format_date(CivilDate d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
  return buf;
}

std::optional<std::int64_t> parse_iso(const std::string& t) {
  // A text shorter than ten characters fails in parse_date, so t[10] exists once the bare-date
  // case below has returned.
  auto date = parse_date(t.substr(0, 10));
  if (!date) return std::nullopt;
  std::int64_t ms = days_from_civil(*date) * kMsPerDay;
  if (t.size() == 10) return ms;
  if (t[10] != 'T' && t[10] != ' ') return std::nullopt;
  int hh, mi, ss = 0;
  if (!digits(t, 11, 2, hh) || t.size() < 16 || t[13] != ':' || !digits(t, 14, 2, mi)) return std::nullopt;
  size_t pos = 16;
  if (pos < t.size() && t[pos] == ':') {
    if (!digits(t, 17, 2, ss)) return std::nullopt;
    pos = 19;
  }
  // Second 60 is let in for leap seconds and simply carries over: 23:59:60 becomes the next
  // midnight.
  if (hh > 23 || mi > 59 || ss > 60) return std::nullopt;
  ms += (hh * 3600LL + mi * 60LL + ss) * 1000;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    int frac = 0, n = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      // Digits after the third are read but dropped, so ".1239" gives 123. Short fractions are
      // padded below, so ".5" gives 500.
      if (n < 3) frac = frac * 10 + (t[pos] - '0');
      ++n;
      ++pos;
    }
    if (n == 0) return std::nullopt;
    for (int i = n; i < 3; ++i) frac *= 10;
    ms += frac;
  }
  if (pos == t.size()) return ms;  // no zone: taken as UTC
  if (t[pos] == 'Z' && pos + 1 == t.size()) return ms;
  if (t[pos] == '+' || t[pos] == '-') {
    int oh, om;
    if (!digits(t, pos + 1, 2, oh)) return std::nullopt;
    size_t mpos = pos + 3;
    if (mpos < t.size() && t[mpos] == ':') ++mpos;
    if (!digits(t, mpos, 2, om) || mpos + 2 != t.size()) return std::nullopt;
    std::int64_t off = (oh * 60LL + om) * 60000;
    // A zone ahead of UTC is subtracted: 10:00+05:30 is 04:30 UTC. The colon in the offset is
    // optional.
    return t[pos] == '+' ? ms - off : ms + off;
  }
  return std::nullopt;
}

std::int64_t local_day(std::int64_t ms, int offset_minutes) {
  // With an offset of 330, 19:00 UTC is 00:30 local time and counts as the next day.
  return floor_div(ms + offset_minutes * 60000LL, kMsPerDay);
}

std::int64_t local_day_start(std::int64_t day, int offset_minutes) {
  return day * kMsPerDay - offset_minutes * 60000LL;
}

static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Adding 11 maps 1 to 0 and 12 to 11, and the remainder keeps the index inside the table for any
// input.
const char* month_abbrev(unsigned month) { return kMonths[(month + 11) % 12]; }

std::optional<unsigned> month_from_abbrev(const std::string& name) {
  for (unsigned i = 0; i < 12; ++i)
    if (name == kMonths[i]) return i + 1;
  return std::nullopt;
}

}  // namespace zk::service

// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/UtcTime.h"

#include <cstdio>

namespace tarnwell {

namespace {

// Days between 1970-01-01 and the given day of the proleptic Gregorian
// calendar (Howard Hinnant's days_from_civil), valid far beyond any schedule.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counts years from March, which puts the leap day at the end of the year; January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division in C++ cuts toward zero; taking off 399 first rounds negative years down instead,
  // which keeps `yoe` within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the shifted year is 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same March-based years. Day 0 gives doe 135080, yoe 369,
// doy 306 and mp 10, which is January 1; the year then gains 1 and becomes 1970.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// `month` has to be 1..12, as it indexes the table. ParseUtc tests the month earlier in the same
// || chain, so a bad one does not get here.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Exactly `count` decimal digits at `pos`.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    // Signs and blanks are refused too. After a failure `value` may hold the digits read so far
    // and must not be used.
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Rounds down where plain division cuts toward zero: -1 / 86400 is 0, but the day holding second
// -1 is day -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// Does not check the fields; ParseUtc does so before it calls this.
UtcSeconds ToUtcSeconds(const UtcDate& d) {
  return DaysFromCivil(d.Year, d.Month, d.Day) * kSecondsPerDay + d.Hour * 3600 + d.Minute * 60 + d.Second;
}

UtcDate ToUtcDate(UtcSeconds t) {
  UtcDate d;
  const std::int64_t days = FloorDiv(t, kSecondsPerDay);
  CivilFromDays(days, d.Year, d.Month, d.Day);
  // Because `days` was rounded down, the rest is 0..86399 for times before 1970 as well: -1 gives
  // day -1 and rest 86399, which is 1969-12-31 23:59:59.
  const std::int64_t rest = t - days * kSecondsPerDay;
  d.Hour = static_cast<int>(rest / 3600);
  d.Minute = static_cast<int>(rest % 3600 / 60);
  d.Second = static_cast<int>(rest % 60);
  return d;
}

UtcSeconds DayStart(UtcSeconds t) { return FloorDiv(t, kSecondsPerDay) * kSecondsPerDay; }

std::optional<UtcSeconds> ParseUtc(std::string_view text) {
  // YYYY-MM-DD HH:MM[:SS]
  UtcDate d;
  // The two lengths stand for the two forms, and they keep the fixed positions read below within
  // the text.
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (!Digits(text, 0, 4, d.Year) || text[4] != '-' || !Digits(text, 5, 2, d.Month) || text[7] != '-' ||
      !Digits(text, 8, 2, d.Day) || (text[10] != ' ' && text[10] != 'T') || !Digits(text, 11, 2, d.Hour) ||
      text[13] != ':' || !Digits(text, 14, 2, d.Minute)) {
    return std::nullopt;
  }
  // In the short form this is skipped and Second keeps its default of 0.
  if (text.size() == 19 && (text[16] != ':' || !Digits(text, 17, 2, d.Second))) return std::nullopt;
  // The month has to be tested before DaysInMonth uses it. A second of 60 is refused, as this time
  // scale has no leap seconds.
  if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > DaysInMonth(d.Year, d.Month) || d.Hour > 23 ||
      d.Minute > 59 || d.Second > 59) {
    return std::nullopt;
  }
  return ToUtcSeconds(d);
}

// Seconds are dropped, not rounded, so 12:00:59 still reads 12:00 and the text names the minute
// that holds `t`.
std::string FormatUtcMinute(UtcSeconds t) {
  const UtcDate d = ToUtcDate(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute);
  return text;
}

std::string FormatUtcClock(UtcSeconds t) {
  const UtcDate d = ToUtcDate(t);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", d.Hour, d.Minute);
  return text;
}

// Fixed widths with the largest unit first make the names of four-digit years sort by time in a
// plain listing.
std::string CompactUtcName(UtcSeconds t) {
  const UtcDate d = ToUtcDate(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02dZ", d.Year, d.Month, d.Day, d.Hour, d.Minute);
  return text;
}

}  // namespace tarnwell

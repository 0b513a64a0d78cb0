// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time as the schedules speak it: seconds since 1970-01-01 00:00 UTC, with
// no time zone and no leap seconds, and the few text forms the station
// reads and writes. Plain C++, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

using UtcSeconds = std::int64_t;

constexpr UtcSeconds kSecondsPerMinute = 60;
constexpr UtcSeconds kSecondsPerDay = 86400;
constexpr int kMinutesPerDay = 1440;

struct UtcDate {
  int Year = 1970;
  int Month = 1;   // 1..12
  int Day = 1;     // 1..31
  int Hour = 0;    // 0..23
  int Minute = 0;  // 0..59
  int Second = 0;  // 0..59
};

UtcSeconds ToUtcSeconds(const UtcDate& date);
UtcDate ToUtcDate(UtcSeconds t);

// The start of the UTC day holding `t`.
UtcSeconds DayStart(UtcSeconds t);

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a 'T' may stand for the
// blank). Nothing else, and no impossible date, is a time.
std::optional<UtcSeconds> ParseUtc(std::string_view text);

// "YYYY-MM-DD HH:MM".
std::string FormatUtcMinute(UtcSeconds t);
// "HH:MM".
std::string FormatUtcClock(UtcSeconds t);
// "YYYYMMDD_HHMMZ": the first part of a picture's file name.
std::string CompactUtcName(UtcSeconds t);

}  // namespace tarnwell

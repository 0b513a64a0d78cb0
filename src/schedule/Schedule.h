// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A weather-fax broadcast schedule as the shared schedule files hold it
// (root element OCPNWeatherFaxSchedules): stations, each with groups of
// frequencies and the maps ("charts") sent on them every day at a UTC time.
// The reader forgives hand-edited files: what it cannot use is skipped and
// reported with its line, the rest is kept. Plain C++, any thread.

#include <string>
#include <string_view>
#include <vector>

#include "schedule/TolerantXml.h"

namespace tarnwell {

// A map without a duration lasts until its station's next map, at most this long.
constexpr int kDefaultMapMinutes = 20;

struct ScheduleMap {
  int StartMinute = 0;       // minutes after 00:00 UTC, 0..1439
  std::string Contents;
  std::string Valid;         // as written ("00", "12", ""), not interpreted
  std::string Area;          // the name of an Area of the station, or ""
  int GivenMinutes = -1;     // Duration in the file; -1 when absent
  int DurationMinutes = 0;   // the length the station uses, always > 0
  std::string FrequencyText;              // the khz attribute as written
  std::vector<double> FrequenciesKhz;     // the numbers in it
  int Line = 0;
};

struct ScheduleStation {
  std::string Name;
  // In order of their start time; maps of one minute in file order.
  std::vector<ScheduleMap> Maps;
  // The frequency groups as written, in file order, each once.
  std::vector<std::string> FrequencyTexts;
};

struct Schedule {
  // In file order; stations that appear twice under one name are one.
  std::vector<ScheduleStation> Stations;
  // What was skipped, by line.
  std::vector<XmlProblem> Problems;
  // The file is no schedule at all (another root element, or empty).
  bool NotASchedule = false;

  std::size_t MapCount() const;
  const ScheduleStation* FindStation(std::string_view name) const;
};

// Reads a schedule from the text of a file.
Schedule ParseSchedule(std::string_view text);

// Reads the file at `path`. False with `error` set when it cannot be read
// or holds no schedule; a file with problems but some stations is read.
bool LoadSchedule(const std::string& path, Schedule& schedule, std::string& error);

// "line N: text", one problem a line, for standard error and tool tips.
std::string ProblemLines(const Schedule& schedule, const std::string& fileLabel);

// Whether `haystack` holds `needle`, without regard to ASCII letter case.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

}  // namespace tarnwell

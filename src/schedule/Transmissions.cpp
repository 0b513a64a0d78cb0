// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/Transmissions.h"

#include <algorithm>
#include <cstdio>

namespace tarnwell {

namespace {

// A station's or chart's part of a file name stays readable in a listing.
constexpr std::size_t kMaxNamePartBytes = 60;

// The test for an unset filter has to come first, as calling an empty std::function throws.
bool Counts(const StationFilter& filter, const ScheduleStation& station) { return !filter || filter(station); }

// Appends one day's transmissions to `out`. `dayStart` has to be a midnight, because StartMinute
// is counted from it.
void AddDay(const Schedule& schedule, UtcSeconds dayStart, const StationFilter& filter, std::vector<Transmission>& out) {
  const std::size_t first = out.size();
  for (const ScheduleStation& station : schedule.Stations) {
    if (!Counts(filter, station)) continue;
    for (const ScheduleMap& map : station.Maps) {
      Transmission t;
      // The end may fall on the next day: StartMinute 1430 with 20 minutes runs from second 85800
      // to 87000, ten minutes past midnight.
      t.Start = dayStart + map.StartMinute * kSecondsPerMinute;
      t.End = t.Start + map.DurationMinutes * kSecondsPerMinute;
      t.Station = station.Name;
      t.Contents = map.Contents;
      t.FrequencyText = map.FrequencyText;
      t.FrequenciesKhz = map.FrequenciesKhz;
      t.Line = map.Line;
      out.push_back(std::move(t));
    }
  }
  // Sorts only what this call added and leaves earlier entries alone. The sort has to be stable to
  // keep file order among equal start times.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const Transmission& a, const Transmission& b) { return a.Start < b.Start; });
}

// NextTransmissions relies on this to know that its search through the days will end.
bool AnyMap(const Schedule& schedule, const StationFilter& filter) {
  for (const ScheduleStation& station : schedule.Stations) {
    if (Counts(filter, station) && !station.Maps.empty()) return true;
  }
  return false;
}

}  // namespace

// The text is moved into the returned function, which therefore does not depend on the caller's
// string.
StationFilter NameContains(std::string text) {
  return [text = std::move(text)](const ScheduleStation& station) { return ContainsIgnoringCase(station.Name, text); };
}

std::vector<Transmission> TransmissionsOfDay(const Schedule& schedule, UtcSeconds dayStart, const StationFilter& filter) {
  std::vector<Transmission> out;
  // Rounded down here, so any time of the day may be passed.
  AddDay(schedule, DayStart(dayStart), filter, out);
  return out;
}

std::vector<Transmission> NextTransmissions(const Schedule& schedule, UtcSeconds from, std::size_t count,
                                            const StationFilter& filter) {
  std::vector<Transmission> out;
  // Without a single map that counts, the loop below would add days forever. With one, each
  // further day brings at least one more transmission.
  if (count == 0 || !AnyMap(schedule, filter)) return out;
  std::vector<Transmission> day;
  // Starts at the midnight before `from`, since maps later on that day still count. With `from` at
  // 12:00 and one map at 06:00, the first day gives nothing and the next day the first result.
  for (UtcSeconds d = DayStart(from); out.size() < count; d += kSecondsPerDay) {
    day.clear();
    AddDay(schedule, d, filter, day);
    for (Transmission& t : day) {
      if (t.Start < from) continue;
      out.push_back(std::move(t));
      if (out.size() == count) break;
    }
  }
  return out;
}

std::vector<Transmission> TransmissionsBetween(const Schedule& schedule, UtcSeconds from, UtcSeconds to,
                                               const StationFilter& filter) {
  std::vector<Transmission> out;
  if (to <= from) return out;
  // A slot lasts at most a day, so the day before can reach into `from`.
  std::vector<Transmission> day;
  // Days that begin at `to` or later are not needed, as their slots start no earlier than that.
  for (UtcSeconds d = DayStart(from) - kSecondsPerDay; d < to; d += kSecondsPerDay) {
    day.clear();
    AddDay(schedule, d, filter, day);
    for (Transmission& t : day) {
      // Both ranges are half-open: a slot that ends exactly at `from` or starts exactly at `to` is
      // left out.
      if (t.End > from && t.Start < to) out.push_back(std::move(t));
    }
  }
  return out;
}

// Looks through the whole plan, so the plan need not be sorted. Among slots with the same start
// the first in the plan wins, because the comparison is strict.
std::optional<Transmission> SlotAt(const std::vector<Transmission>& plan, UtcSeconds t) {
  const Transmission* found = nullptr;
  for (const Transmission& candidate : plan) {
    if (candidate.Holds(t) && (found == nullptr || candidate.Start > found->Start)) found = &candidate;
  }
  if (found == nullptr) return std::nullopt;
  return *found;
}

std::string NamePart(const std::string& text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    // Plain ASCII ranges, independent of the locale. Bytes of other scripts count as a gap, so a
    // name written wholly in them comes out empty.
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!keep) {
      gap = true;
      continue;
    }
    // The '-' is written only once a kept character follows, so a gap at the end leaves none:
    // "North Sea / 24h" becomes "North-Sea-24h".
    if (gap && !out.empty() && out.back() != '-') out += '-';
    gap = false;
    out += c;
    if (out.size() >= kMaxNamePartBytes) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  while (!out.empty() && out.front() == '-') out.erase(out.begin());
  return out;
}

std::string SlotName(const Transmission& t) {
  std::string station = NamePart(t.Station);
  std::string contents = NamePart(t.Contents);
  if (station.empty()) station = "station";
  if (contents.empty()) contents = "chart";
  return CompactUtcName(t.Start) + "_" + station + "_" + contents;
}

std::string PictureName(const std::vector<Transmission>& plan, UtcSeconds pictureStart) {
  // The name carries the slot's start, not the picture's: one begun at 06:03 in a 06:00 slot is
  // named 0600Z. Two pictures begun in the same slot therefore get the same name.
  if (const auto slot = SlotAt(plan, pictureStart)) return SlotName(*slot);
  return CompactUtcName(pictureStart);
}

std::string FormatKhz(double khz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", khz);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  // The decimal point stops the loop above, so zeros of the whole number survive: "7880.000"
  // becomes "7880." and then "7880".
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace tarnwell

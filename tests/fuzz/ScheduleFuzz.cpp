// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the schedule reader over arbitrary bytes. Whatever it keeps
// must be usable: times within the day, lengths of at least a minute and at
// most a day, problems on lines of the text, names of pictures made only of
// letters, digits, '-' and '_'.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "schedule/Schedule.h"
#include "schedule/Transmissions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Schedule s = ParseSchedule(text);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const XmlProblem& p : s.Problems)
    if (p.Line < 1 || p.Line > lines) std::abort();
  for (const ScheduleStation& station : s.Stations) {
    if (station.Name.empty()) std::abort();
    for (const ScheduleMap& m : station.Maps) {
      if (m.StartMinute < 0 || m.StartMinute >= kMinutesPerDay) std::abort();
      if (m.DurationMinutes < 1 || m.DurationMinutes > kMinutesPerDay) std::abort();
      if (m.Line < 1 || m.Line > lines) std::abort();
    }
  }
  for (const Transmission& t : NextTransmissions(s, 1748772000, 8)) {
    for (char c : SlotName(t)) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!ok) std::abort();
    }
  }
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transmissions a schedule makes of its daily maps: each map sent at its
// UTC time every day. Lists the transmissions of a day or the next ones from
// a time, finds the one whose slot holds a time, and names pictures after
// them. Plain C++, any thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "schedule/Schedule.h"
#include "schedule/UtcTime.h"

namespace tarnwell {

struct Transmission {
  UtcSeconds Start = 0;
  UtcSeconds End = 0;  // the slot is [Start, End)
  std::string Station;
  std::string Contents;
  std::string FrequencyText;           // as in the file
  std::vector<double> FrequenciesKhz;
  int Line = 0;                        // of the map in the file

  bool Holds(UtcSeconds t) const { return t >= Start && t < End; }
  bool operator==(const Transmission&) const = default;
};

// Which stations count; unset: all.
using StationFilter = std::function<bool(const ScheduleStation&)>;
// The stations whose name holds `text`, without regard to letter case.
StationFilter NameContains(std::string text);

// Every transmission that starts on the UTC day beginning at `dayStart`, by
// start time (stations in file order within a minute).
std::vector<Transmission> TransmissionsOfDay(const Schedule& schedule, UtcSeconds dayStart,
                                             const StationFilter& filter = nullptr);

// The first `count` transmissions that start at or after `from`.
std::vector<Transmission> NextTransmissions(const Schedule& schedule, UtcSeconds from, std::size_t count,
                                            const StationFilter& filter = nullptr);

// Every transmission whose slot meets [from, to), by start time.
std::vector<Transmission> TransmissionsBetween(const Schedule& schedule, UtcSeconds from, UtcSeconds to,
                                               const StationFilter& filter = nullptr);

// The transmission of `plan` whose slot holds `t`; the latest starting one
// when slots overlap.
std::optional<Transmission> SlotAt(const std::vector<Transmission>& plan, UtcSeconds t);

// Letters, digits, '-' and '_' of `text`; every other run of characters
// becomes one '-', none at either end. Empty when nothing is left.
std::string NamePart(const std::string& text);

// "YYYYMMDD_HHMMZ_<station>_<contents>" for a picture of `t`'s slot.
std::string SlotName(const Transmission& t);
// The name of a picture that began at `pictureStart`: its slot's name when
// one of `plan` holds it, else "YYYYMMDD_HHMMZ" of that time.
std::string PictureName(const std::vector<Transmission>& plan, UtcSeconds pictureStart);

// "7880" or "13882.5": a frequency in kHz as people write it.
std::string FormatKhz(double khz);

}  // namespace tarnwell

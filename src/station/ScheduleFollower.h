// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Following a schedule: for the chosen stations (and frequencies) the
// receiver is tuned and reception armed a minute before each transmission,
// and pictures are named by the slot they began in. The rules as state and
// transitions; whoever owns the clock calls Tick and carries the actions
// out. Transmissions of the chosen stations that overlap are taken in start
// order: one that starts inside an earlier one's slot is left out, since
// the receiver can be on one frequency only. Main thread; no clock of its
// own (times come in as UTC seconds).

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "schedule/Schedule.h"
#include "schedule/Transmissions.h"

namespace tarnwell {

// A station to follow and the frequency to receive it on; 0 kHz: each
// transmission on the first frequency of its group.
struct FollowedStation {
  std::string Name;
  double Khz = 0.0;

  bool operator==(const FollowedStation&) const = default;
};

enum class FollowerState {
  Off,      // not following
  Idle,     // following, but nothing of the chosen stations is ahead
  Waiting,  // the next transmission is more than a minute away
  Armed,    // tuned and armed, the transmission is about to start
  InSlot,   // the transmission's slot is running
};

struct FollowerAction {
  enum class Kind { Tune, Arm };
  Kind What = Kind::Arm;
  Transmission For;
  double Khz = 0.0;           // Tune: the frequency chosen
  std::int64_t DialHz = 0;    // Tune: the USB dial for it
};

struct FollowerStatus {
  FollowerState State = FollowerState::Off;
  std::optional<Transmission> Next;  // armed for, in, or waited for
  double Khz = 0.0;                  // the frequency chosen for it
  UtcSeconds SecondsToStart = 0;     // 0 once it has started
};

class ScheduleFollower {
 public:
  static constexpr UtcSeconds kLeadSeconds = 60;

  void SetSchedule(Schedule schedule);
  const Schedule& CurrentSchedule() const { return schedule_; }
  void SetStations(std::vector<FollowedStation> stations);
  const std::vector<FollowedStation>& Stations() const { return stations_; }
  // Switching on forgets what was done, so the transmission at hand is
  // tuned and armed again.
  void SetOn(bool on);
  bool On() const { return on_; }

  // The actions due at `now` that were not done yet: for a transmission
  // whose lead minute has come (or whose slot runs), Tune (when it has a
  // frequency) then Arm, once. Nothing while off.
  std::vector<FollowerAction> Tick(UtcSeconds now);

  FollowerStatus Status(UtcSeconds now) const;

  // The chosen transmissions whose slots meet [from, to), overlaps resolved.
  std::vector<Transmission> Plan(UtcSeconds from, UtcSeconds to) const;
  // The frequency a transmission is received on, 0 when it has none.
  double KhzFor(const Transmission& t) const;
  // The name of a picture that began at `pictureStart`: the slot's name
  // when it began inside a chosen transmission, else its time.
  std::string PictureName(UtcSeconds pictureStart) const;
  // The chosen transmission whose slot holds `t`.
  std::optional<Transmission> SlotAt(UtcSeconds t) const;

 private:
  const FollowedStation* Choice(const std::string& station) const;
  // When the lead of plan[i] begins: a minute before it, but not before the
  // slot before it has ended.
  static UtcSeconds DueAt(const std::vector<Transmission>& plan, std::size_t i);

  using Key = std::tuple<UtcSeconds, std::string, int>;
  Schedule schedule_;
  std::vector<FollowedStation> stations_;
  bool on_ = false;
  std::deque<std::pair<Key, UtcSeconds>> done_;  // what was acted on, with its end
};

}  // namespace tarnwell

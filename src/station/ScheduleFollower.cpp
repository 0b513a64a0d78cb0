// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ScheduleFollower.h"

#include <algorithm>
#include <cmath>

#include "rig/RigctlClient.h"

namespace tarnwell {

namespace {

// A frequency in a group matches the chosen one to the hertz.
bool SameKhz(double a, double b) { return std::fabs(a - b) < 0.0005; }

}  // namespace

void ScheduleFollower::SetSchedule(Schedule schedule) { schedule_ = std::move(schedule); }

// done_ is left as it is, so a slot already acted on is not repeated just because the choice
// changed; a caller who wants that calls SetOn(true) afterwards.
void ScheduleFollower::SetStations(std::vector<FollowedStation> stations) { stations_ = std::move(stations); }

void ScheduleFollower::SetOn(bool on) {
  on_ = on;
  // Forgetting the finished slots makes a slot under way due again at the next Tick, also when
  // following was already on.
  done_.clear();
}

// The pointer leads into stations_ and is valid until SetStations replaces them. The first entry
// of a name wins.
const FollowedStation* ScheduleFollower::Choice(const std::string& station) const {
  for (const FollowedStation& s : stations_) {
    if (s.Name == station) return &s;
  }
  return nullptr;
}

double ScheduleFollower::KhzFor(const Transmission& t) const {
  const FollowedStation* choice = Choice(t.Station);
  if (choice != nullptr && choice->Khz > 0) return choice->Khz;
  // 0.0 tells the callers that no frequency is known.
  return t.FrequenciesKhz.empty() ? 0.0 : t.FrequenciesKhz.front();
}

std::vector<Transmission> ScheduleFollower::Plan(UtcSeconds from, UtcSeconds to) const {
  if (stations_.empty() || to <= from) return {};
  // Overlaps are settled from a day back, so the plan for a moment does not
  // depend on where the window of the question starts.
  std::vector<Transmission> all = TransmissionsBetween(
      schedule_, from - kSecondsPerDay, to, [this](const ScheduleStation& s) { return Choice(s.Name) != nullptr; });
  std::vector<Transmission> plan;
  UtcSeconds busyUntil = 0;
  // Lets the first slot through whatever its start, as busyUntil has no meaning before one was
  // taken.
  bool any = false;
  for (Transmission& t : all) {
    const FollowedStation* choice = Choice(t.Station);
    // The filter lets only chosen stations in, so `choice` is not null. This test comes before the
    // overlap test, so a slot that is not sent on the chosen frequency does not block another.
    if (choice->Khz > 0 && std::none_of(t.FrequenciesKhz.begin(), t.FrequenciesKhz.end(),
                                        [&](double f) { return SameKhz(f, choice->Khz); })) {
      continue;  // not sent on the chosen frequency
    }
    // The slot taken first wins, and a skipped one does not lengthen the busy time: of
    // 10:00-10:20, 10:10-10:30 and 10:20-10:40 the first and third stay. This needs the list in
    // order of start.
    if (any && t.Start < busyUntil) continue;
    busyUntil = t.End;
    any = true;
    // Slots that ended by `from` were only needed to settle the overlaps.
    if (t.End > from) plan.push_back(std::move(t));
  }
  return plan;
}

UtcSeconds ScheduleFollower::DueAt(const std::vector<Transmission>& plan, std::size_t i) {
  UtcSeconds due = plan[i].Start - kLeadSeconds;
  // The lead must not cut into the slot before. With a lead of 60 seconds, a start at 12:00:00 and
  // an earlier end at 11:59:30, the slot is due at 11:59:30, not 11:59:00.
  if (i > 0) due = std::max(due, plan[i - 1].End);
  return due;
}

std::vector<FollowerAction> ScheduleFollower::Tick(UtcSeconds now) {
  std::vector<FollowerAction> actions;
  if (!on_) return actions;
  while (!done_.empty() && done_.front().second < now - kSecondsPerDay) done_.pop_front();
  // One slot back, so that DueAt sees the slot before the next one.
  const std::vector<Transmission> plan = Plan(now - kSecondsPerDay, now + kLeadSeconds + 1);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Transmission& t = plan[i];
    // Due until its end, so a slot already running when following starts is still acted on.
    if (now < DueAt(plan, i) || now >= t.End) continue;
    Key key{t.Start, t.Station, t.Line};
    // Tick runs again and again during a slot; the key lets each slot act once.
    if (std::any_of(done_.begin(), done_.end(), [&](const auto& d) { return d.first == key; })) continue;
    // The end is kept with the key so that old entries can be dropped a day later.
    done_.emplace_back(std::move(key), t.End);
    const double khz = KhzFor(t);
    // Tuning goes ahead of arming in the list; without a known frequency the slot is only armed.
    if (khz > 0) {
      FollowerAction tune;
      tune.What = FollowerAction::Kind::Tune;
      tune.For = t;
      tune.Khz = khz;
      tune.DialHz = DialHzForKhz(khz);
      actions.push_back(std::move(tune));
    }
    FollowerAction arm;
    arm.What = FollowerAction::Kind::Arm;
    arm.For = t;
    actions.push_back(std::move(arm));
  }
  return actions;
}

FollowerStatus ScheduleFollower::Status(UtcSeconds now) const {
  FollowerStatus status;
  if (!on_) return status;
  status.State = FollowerState::Idle;
  // Two days ahead: every daily map of a chosen station shows up.
  const std::vector<Transmission> plan = Plan(now - kSecondsPerDay, now + 2 * kSecondsPerDay);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Transmission& t = plan[i];
    // The first slot not yet over decides the state; if there is none, it stays Idle.
    if (t.End <= now) continue;
    status.Next = t;
    status.Khz = KhzFor(t);
    status.SecondsToStart = std::max<UtcSeconds>(0, t.Start - now);
    // InSlot is tested first, because a slot that has started is past its DueAt too and would
    // otherwise count as Armed.
    status.State = t.Start <= now ? FollowerState::InSlot
                   : now >= DueAt(plan, i) ? FollowerState::Armed
                                           : FollowerState::Waiting;
    break;
  }
  return status;
}

std::optional<Transmission> ScheduleFollower::SlotAt(UtcSeconds t) const {
  // The qualified name calls the free function rather than this method again. One second is window
  // enough, since Plan looks a day back by itself.
  return tarnwell::SlotAt(Plan(t, t + 1), t);
}

std::string ScheduleFollower::PictureName(UtcSeconds pictureStart) const {
  // Does not depend on on_: a picture that began in a chosen station's slot gets the slot's name
  // even while following is off.
  if (const auto slot = SlotAt(pictureStart)) return SlotName(*slot);
  return CompactUtcName(pictureStart);
}

}  // namespace tarnwell

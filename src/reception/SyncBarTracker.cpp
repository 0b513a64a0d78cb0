// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/SyncBarTracker.h"

#include <algorithm>
#include <cstdlib>

namespace tarnwell {

namespace {

constexpr int kHalfLine = kLinePoints / 2;
// How far from the phasing line start a sync bar may sit to be believed.
constexpr int kBarNearPhasing = 150;
// How far from the held grid a bar that was lost may be found again.
constexpr int kBarNearHeld = 60;
// Points before a bar, of which some must be bright.
constexpr int kBarLead = 16;
constexpr int kBarLeadWhite = 4;
constexpr int kBarLevel = 64;
// Agreement needed: at the start of a transmission, 6 of the last 8 lines;
// a bar lost later is found again on 12 of the last 16. A sender's bars are
// there from its first line: a transmission that showed none in its first
// lines has none, and dark parts of its picture are never taken for one.
constexpr int kFreshLines = 40;
constexpr int kFreshWindow = 8;
constexpr int kFreshAgreeing = 6;
constexpr int kLateWindow = 16;
constexpr int kLateAgreeing = 12;
constexpr int kBarSpread = 4;
constexpr int kBarDriftPerLine = 2;
constexpr int kMissesToRelease = 10;
// A bar further off than this from where it is expected is noise, not a correction.
constexpr int kBarMaxError = 6;

int Signed(int position) { return position > kHalfLine ? position - kLinePoints : position; }

int Wrap(int p) {
  p %= kLinePoints;
  return p < 0 ? p + kLinePoints : p;
}

}  // namespace

void SyncBarTracker::Reset() {
  lines_ = 0;
  sinceReset_ = 0;
  tracking_ = false;
  everTracked_ = false;
  phasingGrid_ = false;
  movedOnPhasing_ = false;
  misses_ = 0;
}

bool SyncBarTracker::DarkBefore(int position) const {
  // A bar begins where the dark begins: a window that only ends a longer dark
  // part of the picture is no bar.
  int white = 0;
  for (int k = 1; k <= kBarLead; ++k) white += pattern_[Wrap(position - k)] != 0;
  return white < kBarLeadWhite;
}

bool SyncBarTracker::FindBar(const std::uint8_t* line, std::int32_t syncWindow, const ReceptionSettings& settings,
                             int first, int count, int& position) {
  const int window = std::max(1, syncWindow);
  constexpr int kTail = 8;
  // The levels here are mapped from the sender's black and white, so a bar
  // is near 0; a higher divide than the standard one keeps a noisy bar whole.
  const int barLevel = std::max(settings.SyncLevelThreshold, kBarLevel);
  for (int k = 0; k < kLinePoints; ++k) pattern_[k] = line[k] > barLevel ? 255 : 0;
  long windowSum = 0;
  for (int k = 0; k < window; ++k) windowSum += pattern_[Wrap(first + k)];
  long tailSum = 0;
  for (int k = 0; k < kTail; ++k) tailSum += pattern_[Wrap(first + window + k)];
  int best = 256;
  int i = Wrap(first);
  for (int c = 0; c < count; ++c) {
    const int m = static_cast<int>(windowSum / window);
    if (m < best && tailSum / kTail > 128 && !DarkBefore(i)) {
      best = m;
      position = i;
    }
    windowSum += pattern_[Wrap(i + window)] - pattern_[i];
    tailSum += pattern_[Wrap(i + window + kTail)] - pattern_[Wrap(i + window)];
    i = i + 1 == kLinePoints ? 0 : i + 1;
  }
  return best < settings.SyncDetectLimit;
}

void SyncBarTracker::MeasureLevels(const std::uint8_t* line, int position, std::int32_t syncWindow) {
  const int window = std::max(4, static_cast<int>(syncWindow));
  double bar = 0.0, white = 0.0;
  for (int k = window / 4; k < 3 * window / 4; ++k) bar += line[Wrap(position + k)];
  constexpr int kWhiteFrom = 6, kWhiteTo = 40;
  for (int k = kWhiteFrom; k < kWhiteTo; ++k) white += line[Wrap(position + window + k)];
  barLevel_ = bar / (3 * window / 4 - window / 4);
  whiteLevel_ = white / (kWhiteTo - kWhiteFrom);
}

double SyncBarTracker::EdgeNear(const std::uint8_t* line, int position, bool falling) {
  constexpr int kReach = 6;
  constexpr double kMid = 128.0;
  double best = position;
  double nearest = kReach + 1;
  for (int k = position - kReach; k <= position + kReach; ++k) {
    const double before = line[Wrap(k - 1)], at = line[Wrap(k)];
    if (falling ? (before >= kMid && at < kMid) : (before < kMid && at >= kMid)) {
      const double crossing = k - 1 + (before - kMid) / (before - at);
      if (std::abs(crossing - position) < nearest) {
        nearest = std::abs(crossing - position);
        best = crossing;
      }
    }
  }
  return best;
}

double SyncBarTracker::BarStart(const std::uint8_t* line, int position, std::int32_t syncWindow) {
  // The bar's start, unless something dark just before it (a chart's frame)
  // makes it look a few points longer than it is: then its end, which white
  // always follows, less its length.
  constexpr int kMerged = 12;
  const double fall = EdgeNear(line, position, true);
  const double rise = EdgeNear(line, position + syncWindow, false);
  const double width = rise - fall;
  if (width > syncWindow + 1.5 && width < syncWindow + kMerged) return rise - syncWindow;
  return fall;
}

SyncBarTracker::Finding SyncBarTracker::Follow(const std::uint8_t* line, std::int32_t syncWindow,
                                               const ReceptionSettings& settings, double pointOffset) {
  Finding finding;
  ++sinceReset_;
  int position = 0;
  if (tracking_) {
    const int range = std::max(settings.SyncCaptureRange, 20);
    if (FindBar(line, syncWindow, settings, -range, 2 * range + 1, position) &&
        std::abs(Signed(position)) <= kBarMaxError) {
      finding.Tracked = true;
      finding.PointsOff = BarStart(line, Signed(position), syncWindow) + pointOffset;
      misses_ = 0;
      MeasureLevels(line, position, syncWindow);
    } else if (++misses_ > kMissesToRelease) {
      // Lost: the grid stays where it was; a bar is looked for again.
      tracking_ = false;
      lines_ = 0;
    }
    return finding;
  }

  if (!everTracked_ && sinceReset_ > kFreshLines) return finding;
  // Near the phasing line start only, where there is one: content elsewhere
  // in the line may look as much like a bar.
  const bool found = phasingGrid_ ? FindBar(line, syncWindow, settings, -kBarNearPhasing, 2 * kBarNearPhasing + 1, position)
                                  : FindBar(line, syncWindow, settings, 0, kLinePoints, position);
  const int slot = lines_ % kHistory;
  found_[slot] = found;
  seen_[slot] = position;
  lineOf_[slot] = lines_;
  ++lines_;
  const bool fresh = !everTracked_;
  const int window = fresh ? kFreshWindow : kLateWindow;
  const int agreeingNeeded = fresh ? kFreshAgreeing : kLateAgreeing;
  if (lines_ < window) return finding;
  // A bar is a bar when most recent lines show it at one place. Newest lines
  // first: the line start moves from the newest position.
  for (int age = 0; age < window; ++age) {
    const int a = (lines_ - 1 - age) % kHistory;
    if (!found_[a]) continue;
    int agreeing = 0;
    for (int back = 0; back < window; ++back) {
      const int b = (lines_ - 1 - back) % kHistory;
      // A clock far off moves the bar a little from line to line.
      const int spread = kBarSpread + kBarDriftPerLine * std::abs(lineOf_[b] - lineOf_[a]);
      if (found_[b] && std::abs(Signed(Wrap(seen_[b] - seen_[a]))) <= spread) ++agreeing;
    }
    if (agreeing < agreeingNeeded) continue;
    const int where = Signed(seen_[a]);
    if (phasingGrid_ && std::abs(where) > kBarNearPhasing) continue;
    // The edge of the newest sighting, to a fraction of a point, when it is this line's.
    const double edge = (a == slot && found ? BarStart(line, where, syncWindow) : where) + pointOffset;
    if (everTracked_ && std::abs(where) > kBarNearHeld) continue;
    tracking_ = true;
    everTracked_ = true;
    misses_ = 0;
    finding.Acquired = true;
    // The phasing grid moves to the bar once, then is held.
    finding.MovePoints = phasingGrid_ && movedOnPhasing_ ? 0 : edge;
    if (phasingGrid_) movedOnPhasing_ = true;
    if (found) MeasureLevels(line, position, syncWindow);
    return finding;
  }
  return finding;
}

}  // namespace tarnwell

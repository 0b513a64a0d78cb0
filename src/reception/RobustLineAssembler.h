// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line assembly of the robust reception mode. Keeps the demodulated levels
// of the last seconds and cuts lines from them on a grid of line starts that
// it measures instead of assuming: from phasing lines (start and true period,
// to a fraction of a sample), then from the sync bar when the lines carry
// one at a steady place, else holding the phasing grid through the picture.
// Each line is resampled at the measured period into 4000 points, so a
// transmitter or sound card whose clock is off comes out straight, and its
// levels are mapped so that the phasing lines' black and white stay black
// and white (a mistuned receiver). Main thread, once per buffer, after the
// demodulator; allocates nothing after construction. Units: samples at
// 22050 Hz, line points (4000 per line), levels 0..255.

#include <cstdint>
#include <vector>

#include "reception/PhasingEstimator.h"
#include "reception/ReceiverState.h"
#include "reception/SampleRing.h"

namespace tarnwell {

class RobustLineAssembler {
 public:
  // Where the line period in use came from.
  enum class ClockSource : std::uint8_t { Nominal, Manual, Phasing, SyncBar };

  // Cut-off of the picture's own low-pass at 120 rpm (half at 60): the
  // standard 595 Hz one blurs fine bars; the line start is still measured on
  // the standard levels.
  static constexpr double kPictureCutoffHz = 1800.0;
  static constexpr int kPictureTaps = 15;
  static constexpr int kPicturePhases = 16;  // fractions of a sample the line points fall on

  RobustLineAssembler();

  // Starts afresh at the drum speed of `rpmDivider` (1: 120 rpm, 2: 60 rpm).
  void Reset(std::int32_t rpmDivider);

  // A clock offset given by hand, used until phasing lines measure one.
  void SetManualClockPpm(double ppm);

  // One step over s.DemodBuffer (2205 levels, before any compaction) and the
  // phases the demodulator left in s.Work. Returns
  // true when a line was completed into `line` (4000 levels). Sets Panel2
  // (aqua on phasing, lime on a tracked bar) and Panel3 (aqua once the line
  // start is measured, yellow before).
  bool Process(ReceiverState& s, const ReceptionSettings& settings, std::uint8_t* line);

  // The transmitter's line rate against the nominal one, in parts per
  // million: positive when its lines are shorter than they should be.
  double ClockOffsetPpm() const { return (nominal_ / period_ - 1.0) * 1e6; }
  ClockSource Source() const { return source_; }
  // Phasing lines have been seen since the last reset (at least one run).
  bool PhasingSeen() const { return phasingRuns_ > 0; }
  bool TrackingSyncBar() const { return barMode_; }
  double PeriodSamples() const { return period_; }

 private:
  // Unfiltered levels from the phases the demodulator left, into picture_.
  void PushPictureLevels(const ReceiverState& s);
  // The picture's low-passed level at sample time t, filtering and
  // interpolating in one step, from span_ which holds picture_ from spanFirst_.
  double PictureLevel(double t, std::int64_t spanFirst) const;
  void FollowPhasing();
  void CutLine(std::uint8_t* line);
  void FollowSyncBar(ReceiverState& s, const ReceptionSettings& settings, const std::uint8_t* line);
  // Sync bar search in the finished line: true with its start point when
  // found among the candidates first .. first + count - 1 (modulo 4000).
  bool DarkBefore(int position) const;
  bool FindBar(const ReceiverState& s, const ReceptionSettings& settings, const std::uint8_t* line, int first,
               int count, int& position);

  std::int32_t divider_ = 1;
  double nominal_ = 11025.0;
  double manualPeriod_ = 0.0;  // 0: none given
  double period_ = 11025.0;
  double nextStart_ = 0.0;     // sample number where the next line begins
  double lastStart_ = -1e18;   // where the last emitted line began
  ClockSource source_ = ClockSource::Nominal;
  SampleRing ring_;     // standard levels: line start, phasing, bars
  SampleRing picture_;  // unfiltered levels the lines are cut from
  // Low-pass taps per drum speed (120, 60 rpm) and fraction of a sample.
  double pictureTaps_[2][kPicturePhases + 1][kPictureTaps] = {};
  double lastPhase_ = 0.0;
  std::vector<double> span_;  // one line of picture_ and the filter's reach, linear
  PhasingEstimator phasing_;
  std::uint32_t phasingVersion_ = 0;
  int phasingRuns_ = 0;
  bool inRun_ = false;
  // Level mapping: level = (v - black) * scale.
  double black_ = -128.0;
  double scale_ = 1.0;
  // Sync bar: where it was found on the recent lines, and tracking.
  static constexpr int kBarHistory = 8;
  int barSeen_[kBarHistory] = {};
  bool barFound_[kBarHistory] = {};
  int barLine_[kBarHistory] = {};
  int barLines_ = 0;
  bool barMode_ = false;
  bool barAligned_ = false;  // the line start was moved to a bar in this phasing run
  int barMisses_ = 0;
  std::uint8_t pattern_[kLinePoints] = {};
};

}  // namespace tarnwell

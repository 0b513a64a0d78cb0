// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures the true line period from the picture itself, as slant is judged
// by eye: the lines are taken on a fixed grid of a reference period, and
// each is compared with the ones kMidLag and kLag lines before it. Vertical
// edges (text, grid lines, coast lines) stand kLag times the per-line drift
// apart; the comparisons of the whole picture, added up, show that drift as
// one peak even when single lines are noisy or faded. Lines kShortLag apart
// give a coarse measure first, which repeating content (a grid of lines,
// dashes) cannot mislead: the fine peak is looked for near it.
// Slanted content (fronts, hatching, lattices) shows peaks just like a clock
// error does, so a measure is called consistent only when every lag and
// every part of the line that shows a peak shows the same drift, and no
// second peak competes with it. Main thread; allocates nothing after
// construction. Units: robust samples (7350 Hz) in the levels' numbering.

#include <cstdint>
#include <vector>

#include "reception/SampleRing.h"

namespace tarnwell {

class DriftTracker {
 public:
  static constexpr int kBins = 1500;   // points a line is reduced to
  static constexpr int kLag = 32;      // lines between the two compared
  static constexpr int kMidLag = 16;   // a second comparison, to check the first
  static constexpr int kReach = 50;    // bins of drift looked at either way (about 1040 ppm)
  static constexpr int kMinPairs = 16; // comparisons before an estimate is given
  static constexpr int kShortLag = 4;  // lines apart for the coarse measure
  static constexpr int kShortReach = 8; // its bins either way (about 1300 ppm)
  static constexpr int kMinShortPairs = 12;
  static constexpr int kSegments = 3;  // parts of the line measured apart

  DriftTracker();
  // Lines from `anchor` every `period` from now on; what was measured before
  // is forgotten. The true period is looked for within `leewayPpm` of
  // `period` (repeating patterns, a grid of lines, show more than one peak),
  // around where the coarse measure puts it when `followCoarse` (nothing
  // better known), else around `period` itself.
  void Start(double anchor, double period, double leewayPpm, bool followCoarse = true);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }

  // Takes every line the levels now hold.
  void Process(const SampleRing& levels);

  bool HasEstimate() const { return running_ && estimated_; }
  // The period the picture shows, robust samples.
  double Period() const { return period_; }
  int Pairs() const { return pairs_; }
  // How far the estimate stands out: its peak over the mean of the rest (0..1).
  double Clarity() const { return clarity_; }
  // The estimate is the same at both lags and in the parts of the line that
  // show a peak, and nothing else competes with it: a clock error, not
  // slanted content.
  bool Consistent() const { return HasEstimate() && consistent_; }
  // How far the lags and parts of the line disagree, ppm (at least the
  // measure's resolution).
  double UncertaintyPpm() const { return uncertaintyPpm_; }
  // The comparisons added up, at a lag of `bins` (-kReach..kReach); 0 where not looked at.
  double Curve(int bins) const { return sum_[bins + kReach]; }

 private:
  void Estimate();
  void CheckConsistency(int first, int last, double fineLag);

  bool running_ = false;
  bool followCoarse_ = true;
  double anchor_ = 0.0;
  double reference_ = 3675.0;  // the grid's period
  int lowest_ = 0;             // lags compared, as indices into sum_
  int highest_ = 2 * kReach;
  std::int64_t taken_ = 0;     // lines taken since Start
  std::vector<float> history_; // (kLag + 1) lines of kBins
  double sum_[2 * kReach + 1] = {};
  double segmentSum_[kSegments][2 * kReach + 1] = {};
  double midSum_[2 * kReach + 1] = {};
  double shortSum_[2 * kShortReach + 1] = {};
  int pairs_ = 0;
  int midPairs_ = 0;
  int shortPairs_ = 0;
  double leewayBins_ = kReach;  // how far from the centre the fine peak may lie
  double centreBins_ = 0.0;     // where it is expected
  bool estimated_ = false;
  bool consistent_ = false;
  double uncertaintyPpm_ = 0.0;
  double period_ = 3675.0;
  double clarity_ = 0.0;
};

}  // namespace tarnwell

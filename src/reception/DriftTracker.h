// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures the true line period from the picture itself, as slant is judged
// by eye: the lines are taken on a fixed grid of a reference period, and
// each is compared with the one kLag lines before it. Vertical edges (text,
// grid lines, coast lines) stand kLag times the per-line drift apart; the
// comparisons of the whole picture, added up, show that drift as one peak
// even when single lines are noisy or faded. Lines kShortLag apart give a
// coarse measure first, which repeating content (a grid of lines, dashes)
// cannot mislead: the fine peak is looked for near it. Main thread; allocates nothing
// after construction. Units: robust samples (7350 Hz) in the levels'
// numbering.

#include <cstdint>
#include <vector>

#include "reception/SampleRing.h"

namespace tarnwell {

class DriftTracker {
 public:
  static constexpr int kBins = 1500;   // points a line is reduced to
  static constexpr int kLag = 32;      // lines between the two compared
  static constexpr int kReach = 50;    // bins of drift looked at either way (about 1040 ppm)
  static constexpr int kMinPairs = 16; // comparisons before an estimate is given
  static constexpr int kShortLag = 4;  // lines apart for the coarse measure
  static constexpr int kShortReach = 8; // its bins either way (about 1300 ppm)
  static constexpr int kMinShortPairs = 12;

  DriftTracker();
  // Lines from `anchor` every `period` from now on; what was measured before
  // is forgotten. The true period is looked for within `leewayPpm` of
  // `period` (repeating patterns, a grid of lines, show more than one peak).
  void Start(double anchor, double period, double leewayPpm);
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
  // The comparisons added up, at a lag of `bins` (-kReach..kReach); 0 where not looked at.
  double Curve(int bins) const { return sum_[bins + kReach]; }

 private:
  void Estimate();

  bool running_ = false;
  double anchor_ = 0.0;
  double reference_ = 3675.0;  // the grid's period
  int lowest_ = 0;             // lags compared, as indices into sum_
  int highest_ = 2 * kReach;
  std::int64_t taken_ = 0;     // lines taken since Start
  std::vector<float> history_; // (kLag + 1) lines of kBins
  double sum_[2 * kReach + 1] = {};
  double shortSum_[2 * kShortReach + 1] = {};
  int pairs_ = 0;
  int shortPairs_ = 0;
  double leewayBins_ = kReach;  // how far from the centre the fine peak may lie
  double centreBins_ = 0.0;     // where it is expected
  bool estimated_ = false;
  double period_ = 3675.0;
  double clarity_ = 0.0;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts one picture line out of the robust front end's products: `points`
// levels from a line start and a line length measured in robust samples
// (both to a fraction of one), each through a low-pass of the products that
// also interpolates between samples, then the angle, then the level mapping
// that makes the sender's black and white 0 and 253. The one place where a
// line is taken from the measured grid, at any number of points.
//
// How much the products are smoothed first follows how steady the signal's
// amplitude is (a frequency-modulated carrier's is constant): noise and
// fading paths make it waver, and detail finer than they let through is
// better averaged than shown as streaks. Main thread; allocates nothing
// after construction. Units: robust samples (7350 Hz), levels 0..255.

#include <cstdint>
#include <vector>

#include "reception/RobustFrontEnd.h"

namespace tarnwell {

class LineCutter {
 public:
  static constexpr int kTaps = 15;
  static constexpr int kPhases = 16;  // fractions of a sample the points fall on
  static constexpr int kMaxBox = 19;  // longest smoothing, robust samples

  LineCutter();
  // The picture low-pass lines are cut through at a drum speed.
  static double CutoffHz(int linesPerMinute);
  // Forgets how steady the signal was (a new transmission).
  void Reset() { waver_ = -1.0; }

  // Point k stands for the moment k + pointOffset points after the line
  // start (0.5: the middle of its share of the line). Levels are mapped as
  // (level - black) * scale. `newLine`: the line is cut for the first time,
  // and how steady the signal was on it is followed.
  void Cut(const RobustFrontEnd& front, double start, double period, int points, double pointOffset,
           int linesPerMinute, double black, double scale, std::uint8_t* out, bool newLine = true);
  // The same with the picture low-pass at `cutoffHz` instead of the drum
  // speed's own (a line cut at another width than the store's).
  void CutWithCutoff(const RobustFrontEnd& front, double start, double period, int points, double pointOffset,
                     double cutoffHz, double black, double scale, std::uint8_t* out);

  // How much the amplitude wavered over the recent lines (its standard
  // deviation over its mean), and the smoothing it chose, in robust samples.
  double Waver() const { return waver_; }
  double Smoothing() const { return smoothing_; }

 private:
  // Taps per drum speed class (60, 90, 120 lpm and more) and fraction of a sample.
  static constexpr int kSpeeds = 3;
  double taps_[kSpeeds][kPhases + 1][kTaps] = {};
  // Taps for the last cutoff asked for by CutWithCutoff.
  double ownTaps_[kPhases + 1][kTaps] = {};
  double ownCutoffHz_ = -1.0;

  void Smooth(const RobustFrontEnd& front, std::int64_t first, std::int64_t count, bool newLine);
  void Interpolate(const double (*taps)[kTaps], std::int64_t first, double start, double step, int points,
                   double pointOffset, double black, double scale, std::uint8_t* out) const;
  // A product as two doubles side by side: one vector instruction for both.
  typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
  std::vector<Pair> span_;
  std::vector<Pair> smooth_;
  double waver_ = -1.0;  // < 0: not measured yet
  double smoothing_ = 1.0;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds phasing lines in the demodulated stream and measures from them the
// line start, the true line period and the black and white levels. A phasing
// line is black with one white pulse (10 to 80 ms); consecutive pulses one
// line apart make a run. The pulse centre is taken between its two edges,
// each placed to a fraction of a sample where the level crosses mid-grey;
// a straight line through the centres of the run gives period and start.
// Main thread; allocates nothing. Units: samples at 22050 Hz (absolute
// sample numbers since the receiver started), demodulated levels (-130 black,
// +125 white on a correctly tuned receiver).

#include <cstdint>

#include "reception/SampleRing.h"

namespace tarnwell {

class PhasingEstimator {
 public:
  static constexpr int kMinPulses = 5;  // pulses before a run is believed

  // Forgets everything; `nominalPeriod` is the line length at the nominal rate.
  void Reset(double nominalPeriod);

  // Looks at the samples first .. ring.End() - 1, which the ring holds.
  void Process(const SampleRing& ring, std::int64_t first);

  // A believed run exists (kMinPulses or more pulses).
  bool HasFit() const { return pulses_ >= kMinPulses; }
  // Increments whenever the fit changes.
  std::uint32_t FitVersion() const { return version_; }
  int Pulses() const { return pulses_; }
  double Period() const { return period_; }
  // Fitted centre of the newest pulse of the run: a line boundary.
  double LastCentre() const { return lastFitted_; }
  double BlackLevel() const { return blackSum_ / pulses_; }
  double WhiteLevel() const { return whiteSum_ / pulses_; }

 private:
  void Pulse(const SampleRing& ring, double rise, double fall);
  void AddToRun(double centre, int index);
  void Refit();

  double nominal_ = 11025.0;
  // Edge state.
  bool white_ = false;
  double crossUp_ = 0.0;    // latest rising crossing of mid-grey
  double crossDown_ = 0.0;  // latest falling crossing
  double rise_ = 0.0;       // start of the white run under way
  double lastFall_ = -1e18; // end of the last white run that was not a click
  float previous_ = -1000.0f;
  // The run: centres relative to the first, by line index.
  int pulses_ = 0;
  double firstCentre_ = 0.0;
  double lastCentre_ = 0.0;
  int lastIndex_ = 0;
  double sumK_ = 0, sumC_ = 0, sumKK_ = 0, sumKC_ = 0;
  double blackSum_ = 0, whiteSum_ = 0;
  double period_ = 11025.0;
  double lastFitted_ = 0.0;
  std::uint32_t version_ = 0;
};

}  // namespace tarnwell

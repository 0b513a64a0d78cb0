// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start and stop signals for the robust reception mode, heard in both forms:
// the 300/450 Hz black/white swing of the sub-carrier, and a plain 300/450 Hz
// audio tone. A swing counts only when it fills the whole buffer (the
// weakest moment of its envelope, not the strongest, must pass), so fine bars
// and grids in a picture, which break off at every line's edge or sync bar,
// never pass for one. Counting, Panel8 and the actions follow the same rules
// as the standard detector (ToneDetectTime + 2 consecutive buffers).
// Main thread, once per buffer, after the demodulator; allocates nothing.

#include <cstdint>

#include "reception/PlainToneDetector.h"
#include "reception/ReceiverState.h"
#include "reception/ToneDetector.h"

namespace tarnwell {

class RobustToneDetector {
 public:
  // Smallest envelope a swing keeps over a whole buffer; a steady swing
  // holds about 1e8, a carrier about 1e5.
  static constexpr double kSwingFloor = 3e7;

  RobustToneDetector() { Reset(); }
  void Reset();

  // One step: `samples` the raw buffer, s.DemodBuffer its levels (before the
  // line assembly compacts them). Uses s.StartToneCount, s.StopToneCount and
  // s.Panel8 as the standard detector does.
  void Process(ReceiverState& s, const std::int16_t* samples, int toneDetectTime, ToneActions& actions);

  // What the last buffer carried, per tone (0 start, 1 stop).
  bool SwingHeard(int tone) const { return swingHeard_[tone]; }
  bool PlainToneHeard(int tone) const { return tone == 0 ? plain_.StartHeard() : plain_.StopHeard(); }
  double SwingFloor(int tone) const { return swingFloor_[tone]; }

 private:
  struct Channel {
    double b0, a1, a2, y1, y2, w1, w2;
  };
  // Resonator, energy and envelope of one limited sample; the envelope.
  inline double Step(Channel& c, double x) const;
  Channel channel_[2];
  double A1_, A2_, B0_, B1_, B2_;
  PlainToneDetector plain_;
  bool swingHeard_[2] = {false, false};
  double swingFloor_[2] = {0, 0};
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control-tone detector: measures the 300 Hz start and 450 Hz stop swings in
// each buffer of demodulated levels, counts consecutive buffers, sets Panel8
// and calls the start or stop action. Main thread, once per buffer, after the
// demodulator and before the line assembler.

#include "reception/ReceiverState.h"

namespace tarnwell {

class ToneActions {
 public:
  virtual ~ToneActions() = default;
  // Called when the start tone is confirmed, Sweeping is clear and automatic
  // control is armed.
  virtual void StartAction() = 0;
  // Called when the stop tone is confirmed, Sweeping and automatic control are
  // set and SweepColumn is not 0.
  virtual void StopAction() = 0;
};

class ToneDetector {
 public:
  // Computes the resonator and envelope coefficients and clears their states.
  static void Setup(ReceiverState& s);
  // One detection step over s.DemodBuffer (2205 levels).
  static void Process(ReceiverState& s, int toneDetectTime, ToneActions& actions);
};

}  // namespace tarnwell

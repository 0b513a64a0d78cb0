// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FM demodulator: 2205 samples (State.Work, unscaled -32768..32767) become
// 2205 low-passed levels in State.DemodBuffer (-128 at 1500 Hz, about +123 at
// 2300 Hz) and the band-passed samples in State.SpectrumInput. Filter and
// phase state carry over between buffers. Main thread, once per buffer.

#include "reception/ReceiverState.h"

namespace tarnwell {

extern const double kBandPassTaps[kFilterTaps];
extern const double kHilbertTaps[kFilterTaps];
extern const double kLowPassTaps[kFilterTaps];

class Demodulator {
 public:
  // Runs the whole demodulation of State.Work. Allocates nothing.
  static void Process(ReceiverState& s);

  // The filters use AVX2 registers when the processor has them; tests switch
  // that off to check the baseline path gives the same bits. Main thread.
  static void UseWideVectors(bool enabled);
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reception chain written the plain way: shifting delay lines, one output
// at a time, libm's atan2, every loop as the algorithm states it. It is the
// yardstick of the optimised chain in the equivalence test and the benchmark.
// Any thread, one state at a time; units as in ReceiverState.

#include <cstdint>

#include "reception/ReceiverState.h"
#include "reception/ToneDetector.h"

namespace tarnwell::test {

class ReferenceChain {
 public:
  // Tone resonator and envelope coefficients, states cleared.
  static void SetupTones(ReceiverState& s);
  // s.Work (2205 samples) -> s.DemodBuffer, s.SpectrumInput; phases left in s.Work.
  static void Demodulate(ReceiverState& s);
  static void DetectTones(ReceiverState& s, int toneDetectTime, ToneActions& actions);
  // Returns true when a line was completed and aligned into s.LineBuffer.
  static bool AssembleLine(ReceiverState& s, const ReceptionSettings& settings);
  // One whole pass over 2205 samples.
  static bool ProcessBuffer(ReceiverState& s, const ReceptionSettings& settings,
                            const std::int16_t* samples, ToneActions& actions);
};

}  // namespace tarnwell::test

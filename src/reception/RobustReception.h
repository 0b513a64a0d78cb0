// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The robust reception mode in one piece: the tone detector that hears start
// and stop in both forms and the line assembler that measures line start and
// period. The receiver runs it instead of the standard detector and
// assembler when the mode is on, after the demodulator. Main thread;
// allocates nothing after construction.

#include <cstdint>
#include <string>

#include "reception/ReceiverState.h"
#include "reception/RobustLineAssembler.h"
#include "reception/RobustToneDetector.h"
#include "reception/ToneDetector.h"

namespace tarnwell {

class RobustReception {
 public:
  // One pass after the demodulator: `samples` is the raw buffer (2205),
  // s.DemodBuffer its levels. Returns true when Line holds a finished line.
  bool Process(ReceiverState& s, const ReceptionSettings& settings, const std::int16_t* samples,
               ToneActions& actions) {
    Tones.Process(s, samples, settings.ToneDetectTime, actions);
    return Lines.Process(s, settings, Line);
  }

  // The clock offset for the user: "+91.2 ppm (phasing)", or "" while none is measured or given.
  std::string ClockText() const;

  RobustToneDetector Tones;
  RobustLineAssembler Lines;
  std::uint8_t Line[kLinePoints] = {};
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The robust reception mode in one piece: its front end and line assembler
// and the detector that hears start and stop in both forms, and what ties
// them together. A start signal, or phasing lines after a pause, begins a
// transmission afresh (and a picture, while automatic control is armed);
// the stop signal ends it. The receiver runs it instead of the standard
// chain when the mode is on. Main thread; allocates nothing after
// construction.

#include <cstdint>
#include <string>

#include "reception/ReceiverState.h"
#include "reception/RobustLineAssembler.h"
#include "reception/RobustToneDetector.h"
#include "reception/ToneDetector.h"

namespace tarnwell {

class RobustReception {
 public:
  // One pass over a capture buffer of raw samples. Returns true when Line
  // holds a finished line.
  bool Process(ReceiverState& s, const ReceptionSettings& settings, const std::int16_t* samples,
               ToneActions& actions);

  // Audio lost by the capture, in raw samples: the grid skips it.
  void SkipSamples(std::int64_t count) { Lines.SkipSamples(count); }

  // The clock offset for the user with its uncertainty and source:
  // "+91.2 ± 0.3 ppm (phasing)"; "(given)" by hand; at the nominal rate it
  // says that nothing told the clock.
  std::string ClockText() const;
  // The clock comes from the transmission or the operator, not the nominal rate.
  bool ClockMeasured() const { return Lines.Source() != RobustLineAssembler::ClockSource::Nominal; }
  // What the transmission under way was recognised as: its index of
  // cooperation (576, or 288 after a 675 Hz start) and drum speed.
  int Ioc() const { return ioc_; }
  int LinesPerMinute() const { return Lines.LinesPerMinute(); }
  // The receiver's tuning error as far as it is known, Hz.
  double OffsetHz() const { return offsetHz_; }
  bool OffsetKnown() const { return offsetKnown_; }
  // Raw sample numbers (22050 Hz since the receiver started) where the last
  // transmission's start signal was confirmed and its stop signal; < 0 none.
  double StartSignalSample() const { return startSample_; }
  double StopSignalSample() const { return stopSample_; }
  // Where the last stop signal began, as far as the buffers that carried it
  // tell (the confirmation comes some buffers later); < 0 none.
  double StopOnsetSample() const { return stopOnset_; }
  // Where the start signal of the transmission under way ended (the run of
  // buffers that carried it, which goes on past its confirmation); < 0 none.
  double StartToneEndSample() const { return startToneEnd_; }

  RobustToneDetector Tones;
  RobustLineAssembler Lines;
  std::uint8_t Line[kLinePoints] = {};

 private:
  void BeginTransmission(ReceiverState& s, ToneActions& actions, bool fromPhasing);
  // Reads a plain start tone again once the carrier after it shows the tuning.
  void RereadStart(double bufferEnd);

  int ioc_ = 576;
  double offsetHz_ = 0.0;
  bool offsetKnown_ = false;
  bool offsetFromLevels_ = false;  // measured on phasing lines
  std::uint32_t phasingRuns_ = 0;
  double startSample_ = -1.0;
  double stopSample_ = -1.0;
  double stopOnset_ = -1.0;
  double startToneEnd_ = -1.0;
  bool startRunOpen_ = false;  // the confirmed start signal may still be going on
  double stopRunStart_ = -1.0;  // first buffer of the current run that carried a stop
  double stopLastHeard_ = -1.0;
};

}  // namespace tarnwell

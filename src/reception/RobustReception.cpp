// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustReception.h"

#include <cmath>
#include <cstdio>

namespace tarnwell {

namespace {

// A picture with at least this many lines that meets the next transmission
// (its stop was never heard) is finished and a new one begun.
constexpr int kRestartLines = 60;
// Phasing lines this soon after a start signal belong to its transmission.
constexpr double kPhasingAfterStartSeconds = 60.0;
// A fade this long inside a start or stop signal does not end its run.
constexpr double kToneGapSeconds = 1.0;
// A plain start tone read before its carrier came may be read again from
// the carrier this long after it was confirmed.
constexpr double kRereadSeconds = 15.0;
// A plain tone that ended this shortly before phasing lines was their
// start signal when the tuning their levels show puts it within this of one.
constexpr double kToneBeforePhasingSeconds = 10.0;
constexpr double kToneReachHz = 30.0;

}  // namespace

void RobustReception::BeginTransmission(ReceiverState& s, ToneActions& actions, bool fromPhasing) {
  if (fromPhasing && offsetFromLevels_ && Tones.LastToneHz() > 0.0 &&
      Tones.BuffersSinceTone() * kBufferSamples < kToneBeforePhasingSeconds * kSampleRateHz) {
    // A start tone too far off to be read without the tuning still tells
    // the chart's width.
    const double toneHz = Tones.LastToneHz() - offsetHz_;
    if (std::fabs(toneHz - 675.0) <= kToneReachHz) ioc_ = 288;
    if (std::fabs(toneHz - 300.0) <= kToneReachHz) ioc_ = 576;
  }
  // A start heard late, while its phasing lines already run, keeps their grid.
  if (!fromPhasing && !Lines.InPhasingRun()) Lines.NewTransmission(offsetKnown_ ? offsetHz_ : 0.0);
  startSample_ = static_cast<double>(Lines.FrontEnd().RawSamples());
  stopSample_ = -1.0;
  stopOnset_ = -1.0;
  startToneEnd_ = fromPhasing ? -1.0 : startSample_;
  startRunOpen_ = !fromPhasing;
  if (!s.AutoControlArmed) return;
  if (s.Sweeping && s.LineCount >= kRestartLines) actions.StopAction();
  if (!s.Sweeping) actions.StartAction();
}

bool RobustReception::Process(ReceiverState& s, const ReceptionSettings& settings, const std::int16_t* samples,
                              ToneActions& actions) {
  const bool lineDone = Lines.Process(s, settings, samples, Line);

  // Phasing lines tell how the receiver is tuned; after a pause they begin a
  // transmission of their own (one whose start signal was not heard).
  if (Lines.PhasingRuns() != phasingRuns_) {
    phasingRuns_ = Lines.PhasingRuns();
    if (Lines.LevelsMeasured()) {
      offsetHz_ = Lines.LevelOffsetHz();
      offsetKnown_ = true;
      offsetFromLevels_ = true;
    }
    const double now = static_cast<double>(Lines.FrontEnd().RawSamples());
    const bool afterStart =
        startSample_ >= 0 && stopSample_ < 0 && now - startSample_ < kPhasingAfterStartSeconds * kSampleRateHz;
    if (!afterStart) BeginTransmission(s, actions, true);
  }

  Tones.SetOffset(offsetHz_, offsetKnown_);
  const RobustToneDetector::Signal signal =
      Tones.Process(s, samples, Lines.FrontEnd().Levels(), Lines.FrontEnd().Amplitude(), RobustFrontEnd::kBufferOutputs,
                    settings.ToneDetectTime);
  constexpr int kStop = 2;
  const double bufferEnd = static_cast<double>(Lines.FrontEnd().RawSamples());
  if (startRunOpen_) {
    // Only the run that confirmed the start: a picture's stripes that
    // sound like one later on are picture.
    if (Tones.SwingHeard(0) || Tones.SwingHeard(1) || Tones.PlainHeard(0) || Tones.PlainHeard(1)) {
      startToneEnd_ = bufferEnd;
    } else if (bufferEnd - startToneEnd_ > kToneGapSeconds * kSampleRateHz) {
      startRunOpen_ = false;
    }
  }
  if (Tones.SwingHeard(kStop) || Tones.PlainHeard(kStop)) {
    if (stopRunStart_ < 0 || bufferEnd - stopLastHeard_ > kToneGapSeconds * kSampleRateHz)
      stopRunStart_ = bufferEnd - kBufferSamples;
    stopLastHeard_ = bufferEnd;
  }
  switch (signal) {
    case RobustToneDetector::Signal::Start576:
    case RobustToneDetector::Signal::Start288: {
      ioc_ = signal == RobustToneDetector::Signal::Start288 ? 288 : 576;
      // A new transmission may come after the receiver was tuned anew.
      if (Tones.ConfirmedToneHz() > 0.0) {
        offsetHz_ = Tones.ConfirmedToneHz() - (ioc_ == 288 ? 675.0 : 300.0);
        offsetKnown_ = true;
        offsetFromLevels_ = false;
      }
      BeginTransmission(s, actions, false);
      break;
    }
    case RobustToneDetector::Signal::Stop:
      // The sender's black and white tell the tuning better than a tone.
      if (Tones.ConfirmedToneHz() > 0.0 && !offsetFromLevels_) {
        offsetHz_ = Tones.ConfirmedToneHz() - 450.0;
        offsetKnown_ = true;
      }
      stopSample_ = static_cast<double>(Lines.FrontEnd().RawSamples());
      stopOnset_ = stopRunStart_ >= 0 && stopSample_ - stopLastHeard_ <= kToneGapSeconds * kSampleRateHz
                       ? stopRunStart_
                       : stopSample_;
      if (s.Sweeping && s.AutoControlArmed && s.SweepColumn != 0) actions.StopAction();
      break;
    case RobustToneDetector::Signal::None:
      break;
  }
  RereadStart(bufferEnd);
  return lineDone;
}

void RobustReception::RereadStart(double bufferEnd) {
  // A plain start tone far off is read before its carrier comes; once the
  // carrier shows the tuning, it may have been the other start signal.
  if (startToneEnd_ < 0 || stopSample_ >= 0 || offsetFromLevels_ || Tones.ConfirmedToneHz() <= 0.0 ||
      bufferEnd - startSample_ >= kRereadSeconds * kSampleRateHz || !Tones.Carrier().RulesOut(offsetHz_)) {
    return;
  }
  double offset = 0.0;
  const RobustToneDetector::Signal reading = Tones.StartTheCarrierAllows(Tones.ConfirmedToneHz(), offset);
  if (reading == RobustToneDetector::Signal::None) return;
  ioc_ = reading == RobustToneDetector::Signal::Start288 ? 288 : 576;
  offsetHz_ = offset;
  if (!Lines.PhasingSeen()) Lines.NewTransmission(offsetHz_);
}

std::string RobustReception::ClockText() const {
  char text[96];
  const double ppm = Lines.ClockOffsetPpm();
  const char* source = nullptr;
  switch (Lines.Source()) {
    case RobustLineAssembler::ClockSource::Nominal:
      return "not measured: nothing in the transmission tells it, the nominal rate stands (--ppm gives it)";
    case RobustLineAssembler::ClockSource::Manual:
      std::snprintf(text, sizeof text, "%+.1f ppm (given)", ppm);
      return text;
    case RobustLineAssembler::ClockSource::Phasing: source = "phasing"; break;
    case RobustLineAssembler::ClockSource::Picture: source = "picture"; break;
    case RobustLineAssembler::ClockSource::SyncBar: source = "sync bar"; break;
  }
  std::snprintf(text, sizeof text, "%+.1f ± %.1f ppm (%s)", ppm, Lines.ClockUncertaintyPpm(), source);
  return text;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start and stop signals for the robust reception mode, heard in both forms
// and through fading: the 300/450 Hz black/white swing of the sub-carrier
// (675 Hz for IOC 288) and a plain audio tone at those frequencies, wherever
// a receiver up to 100 Hz off puts it. A buffer carries a swing when its
// envelope, smoothed over 20 ms blocks, stays up in four of its five blocks;
// a signal is confirmed when ToneDetectTime + 2 of a somewhat longer run of
// buffers carried it, so a fade of a fraction of a second neither loses a
// start nor splits one signal in two, while bars, grids and stripes in a
// picture, which break off at every line's edge, never add up to one.
// A plain tone alone does not tell a receiver far off: a stop tuned 210 Hz
// low sounds like a start tuned 60 Hz low. The sender's carrier around it
// does (CarrierTuning), and a reading it contradicts is not taken.
// Main thread, once per buffer, after the robust front end; allocates
// nothing.

#include <cstdint>

#include "reception/PlainToneDetector.h"
#include "reception/ReceiverState.h"
#include "reception/SampleRing.h"

namespace tarnwell {

// What the sender's carrier has shown of the receiver's tuning since it
// began, no sender going below its black (1500 Hz) or above its white
// (2300 Hz): where its level went in 5 ms blocks (their middle value,
// which a click of noise does not move), and where it held still (black,
// white, a pulse's top). A carrier is told from noise by its envelope,
// which stays still however it is modulated; a pause of a second ends it.
// Plain tones neither add to it nor end it, so the carrier before a tone
// still tells what the tone is. The last minute weighs most. Units: Hz of
// audio.
class CarrierTuning {
 public:
  void Reset();
  // One buffer: the last `count` levels and amplitudes of the robust front
  // end; `heard` whether the buffer held a signal at all (not silence),
  // `tone` whether a plain tone filled it.
  void Process(const SampleRing& levels, const SampleRing& amplitude, int count, bool heard, bool tone);
  // A carrier has gone on for a second or more, up to now or to the tone
  // under way.
  bool Present() const { return buffers_ >= kPresentBuffers; }
  // It went where a receiver tuned `offsetHz` off never puts the sender's
  // black or white.
  bool RulesOut(double offsetHz) const;
  // It held at the black or white that a receiver tuned `offsetHz` off
  // puts them at.
  bool VouchesFor(double offsetHz) const;

 private:
  static constexpr int kBins = 170;  // 10 Hz each from 1075 Hz
  static constexpr int kPresentBuffers = 10;
  struct Spread {
    double Weight[kBins] = {};
    double Total = 0.0;
    void Add(double hz);
    void Fade();
  };
  Spread went_;  // every block
  Spread held_;  // the steady ones
  int buffers_ = 0;  // of carrier since it began
  int gap_ = 0;      // buffers of neither carrier nor tone since the last carrier
};

class RobustToneDetector {
 public:
  enum class Signal : std::uint8_t { None, Start576, Start288, Stop };
  static constexpr int kKinds = 3;  // start (IOC 576), start (IOC 288), stop

  RobustToneDetector();
  void Reset();

  // The receiver's tuning error, when something has shown it: plain tones
  // are then expected where it puts them, and swings are split at the grey
  // between the sender's black and white.
  void SetOffset(double offsetHz, bool known) {
    offsetHz_ = offsetHz;
    offsetKnown_ = known;
  }

  // One step over the newest buffer: `samples` the raw buffer, `levels` and
  // `amplitude` the front end's, of which the last `count` are this buffer's.
  // Sets s.StartToneCount and s.StopToneCount (buffers that carried the
  // signal among the recent ones) and Panel8 as the standard detector
  // does. Returns the signal confirmed in this buffer (once per signal).
  Signal Process(ReceiverState& s, const std::int16_t* samples, const SampleRing& levels,
                 const SampleRing& amplitude, int count, int toneDetectTime);

  // What the last buffer carried.
  bool SwingHeard(int kind) const { return swingHeard_[kind]; }
  bool PlainHeard(int kind) const { return plainHeard_[kind]; }
  // Frequency of the plain tone that confirmed the last start or stop, 0 if it was a swing.
  double ConfirmedToneHz() const { return confirmedToneHz_; }

  const CarrierTuning& Carrier() const { return carrier_; }
  // The one start signal a plain tone at `toneHz` can be for the carrier
  // that went with it, within the widest mistuning, and the tuning it
  // means; None when the carrier leaves none or more than one signal.
  Signal StartTheCarrierAllows(double toneHz, double& offsetHz) const;
  // The last plain tone that lasted, as its frequency (0 if none) and the
  // buffers since it was heard.
  double LastToneHz() const { return lastToneHz_; }
  int BuffersSinceTone() const { return buffersSinceTone_; }

 private:
  struct Channel {
    double b0, a1, a2, y1, y2, w1, w2;
  };
  inline double Step(Channel& c, double x) const;
  void ClassifyPlain(bool sweeping);
  bool Plausible(int kind, double offsetHz) const;
  void FollowTone();

  Channel channel_[kKinds];
  double A1_, A2_, B0_, B1_, B2_;
  double onLevel_[kKinds] = {};  // block envelope that counts as a swing
  PlainToneDetector plain_;
  double offsetHz_ = 0.0;
  bool offsetKnown_ = false;
  bool swingHeard_[kKinds] = {};
  bool plainHeard_[kKinds] = {};
  // Which of the recent buffers carried each signal (bit 0 the newest).
  std::uint64_t history_[kKinds] = {};
  double plainSum_[kKinds] = {};  // plain tone frequencies of the recent buffers, for the offset
  int plainCount_[kKinds] = {};
  bool latched_[kKinds] = {};
  double confirmedToneHz_ = 0.0;
  CarrierTuning carrier_;
  // The run of buffers that carried a plain tone.
  double toneSum_ = 0.0;
  int toneCount_ = 0;
  double lastToneHz_ = 0.0;
  int buffersSinceTone_ = 0;
};

}  // namespace tarnwell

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
// Main thread, once per buffer, after the robust front end; allocates
// nothing.

#include <cstdint>

#include "reception/PlainToneDetector.h"
#include "reception/ReceiverState.h"
#include "reception/SampleRing.h"

namespace tarnwell {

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

  // One step over the newest buffer: `samples` the raw buffer, `levels` the
  // front end's levels, of which the last `count` are this buffer's.
  // Sets s.StartToneCount and s.StopToneCount (buffers that carried the
  // signal among the recent ones) and Panel8 as the standard detector
  // does. Returns the signal confirmed in this buffer (once per signal).
  Signal Process(ReceiverState& s, const std::int16_t* samples, const SampleRing& levels, int count,
                 int toneDetectTime);

  // What the last buffer carried.
  bool SwingHeard(int kind) const { return swingHeard_[kind]; }
  bool PlainHeard(int kind) const { return plainHeard_[kind]; }
  // Frequency of the plain tone that confirmed the last start or stop, 0 if it was a swing.
  double ConfirmedToneHz() const { return confirmedToneHz_; }

 private:
  struct Channel {
    double b0, a1, a2, y1, y2, w1, w2;
  };
  inline double Step(Channel& c, double x) const;
  void ClassifyPlain(bool sweeping);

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
};

}  // namespace tarnwell

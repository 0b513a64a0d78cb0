// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hears start and stop signals sent as plain audio tones (300 Hz and 450 Hz,
// give or take 10 Hz) in the raw samples of one capture buffer, before any
// demodulation: the share of the buffer's power that lies at each tone,
// measured in five blocks of 20 ms that must all carry it. Main thread (or
// one detector per receiver); allocates nothing. Units: samples at 22050 Hz.

#include <cstdint>

namespace tarnwell {

class PlainToneDetector {
 public:
  // Share of the power a block must hold at the tone, and the quietest block
  // (mean square, sample units) that still counts as a signal.
  static constexpr double kMinShare = 0.5;
  static constexpr double kMinMeanSquare = 30.0 * 30.0;

  PlainToneDetector();

  // Measures one buffer of 2205 samples. Keeps no state between buffers.
  void Process(const std::int16_t* samples);

  bool StartHeard() const { return heard_[0]; }
  bool StopHeard() const { return heard_[1]; }
  // Lowest share of the five blocks, per tone (0: start, 1: stop).
  double LowestShare(int tone) const { return lowestShare_[tone]; }

 private:
  double coefficient_[2];  // Goertzel 2 cos(omega) at 300 Hz and 450 Hz
  bool heard_[2] = {false, false};
  double lowestShare_[2] = {0, 0};
};

}  // namespace tarnwell

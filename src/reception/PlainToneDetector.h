// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hears a plain audio tone between 150 and 950 Hz in the raw samples of one
// capture buffer, before any demodulation, and measures its frequency: the
// start and stop signals that some transmitters send as plain 300, 450 and
// 675 Hz tones, wherever a mistuned receiver puts them (a 675 Hz start
// tuned 250 Hz high too, which the tuning the phasing lines show can read).
// In each of five blocks of 20 ms the strongest of a bank of frequencies
// 50 Hz apart must hold a good share of the block's power; the tone is
// heard when most blocks agree on its frequency. Keeps no state between
// buffers. Main thread (or one detector per receiver); allocates nothing.
// Units: samples at 22050 Hz, Hz.

#include <cstdint>

namespace tarnwell {

class PlainToneDetector {
 public:
  static constexpr double kLowestHz = 150.0;
  // One block's reciprocal: 220 averaged pairs at 11025 Hz.
  static constexpr double kSpacingHz = 11025.0 / 220.0;
  static constexpr int kBins = 17;  // 150 .. 952 Hz
  // Share of a block's power the strongest frequency must hold (a pure tone
  // between two of the bank's frequencies still shows 0.4), and the
  // quietest block (mean square, sample units) that still counts.
  static constexpr double kMinShare = 0.2;
  static constexpr double kMinMeanSquare = 30.0 * 30.0;

  PlainToneDetector();

  // Measures one buffer of 2205 samples.
  void Process(const std::int16_t* samples);

  bool Heard() const { return heard_; }
  double FrequencyHz() const { return frequencyHz_; }
  // Blocks of the last buffer that carried a tone (0..5).
  int TonalBlocks() const { return tonalBlocks_; }

 private:
  double coefficient_[kBins];  // Goertzel 2 cos(omega) at 11025 Hz
  bool heard_ = false;
  double frequencyHz_ = 0.0;
  int tonalBlocks_ = 0;
};

}  // namespace tarnwell

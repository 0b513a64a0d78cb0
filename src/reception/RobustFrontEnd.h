// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The robust mode's own demodulation, weighted by the signal's strength.
// The raw samples are mixed down by 1900 Hz and low-passed into a complex
// signal at a third of the rate (7350 Hz); per sample it keeps the product
// of each value with the previous one conjugated, whose angle is the
// frequency step and whose size is the signal power. Frequencies are taken
// from sums of these products, so a moment of fading or a click of noise,
// being weak, weighs little instead of throwing a level to black or white.
// Three streams come out, numbered alike: the products (pictures are cut
// from them), levels low-passed like the standard ones (phasing, bars,
// control swings) and the signal's amplitude (how steady the signal is).
// Main thread, once per buffer; allocates nothing after construction.
// Units: "robust samples" at 7350 Hz numbered since the receiver started,
// levels on the demodulator's scale (-130 black, +125 white when tuned
// right).

#include <cstdint>

#include "reception/ReceiverState.h"
#include "reception/SampleRing.h"

namespace tarnwell {

class RobustFrontEnd {
 public:
  static constexpr int kDecimation = 3;
  static constexpr double kRateHz = 22050.0 / kDecimation;
  static constexpr int kBufferOutputs = kBufferSamples / kDecimation;  // 735
  static constexpr int kTaps = 47;       // the decimating low-pass
  static constexpr int kBoxLength = 4;   // two box filters for the levels: about 600 Hz
  static constexpr int kLevelLag = kBoxLength - 1;  // levels behind the products, robust samples
  // Raw sample number of the audio moment a product stands for:
  // kDecimation * n + kProductOffset.
  static constexpr double kProductOffset = (kDecimation - 1) - (kTaps - 1) / 2.0 - kDecimation / 2.0;
  // Level per radian of frequency step at 22050 Hz, with the standard scale's DC gain.
  static constexpr double kLevelPerRadian = 1102.25 * 1.01502 / kDecimation;
  static constexpr double kCentreLevel =
      ((2 * 3.141592653589793 * 1900.0 / 22050.0 - 0.42744) * 1102.25 - 128) * 1.01502;

  static constexpr double kStandardCutoffHz = 1400.0;

  // `cutoffHz`: the band kept around the sub-carrier once mixed down; wider
  // than the standard band keeps the finest detail of a clean signal.
  // `productsOnly`: levels and amplitude stay zero (only lines are cut from it).
  explicit RobustFrontEnd(double cutoffHz = kStandardCutoffHz, bool productsOnly = false);
  void Reset();
  // Moves the band towards the standard one: `share` 0 its own, 1 the standard.
  void BlendWithStandard(double share);

  // One capture buffer of kBufferSamples raw samples.
  void Process(const std::int16_t* samples);
  // Audio lost by the capture: `count` raw samples of nothing, so that the
  // numbering stays that of the audio that did arrive.
  void Skip(std::int64_t count);

  const SampleRing& Levels() const { return levels_; }
  const SampleRing& ProductRe() const { return productRe_; }
  const SampleRing& ProductIm() const { return productIm_; }
  const SampleRing& Amplitude() const { return amplitude_; }
  // Raw samples taken in so far (lost ones included).
  std::int64_t RawSamples() const { return raw_; }

  // The level of a frequency step of a product (radians per robust sample).
  static double Level(double radians) { return kCentreLevel + kLevelPerRadian * radians; }

 private:
  void Output(double re, double im, float* productRe, float* productIm, float* level, float* amplitude, int n);

  // A complex value as two doubles side by side, so that one vector
  // instruction works on both parts.
  typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

  double taps_[kTaps] = {};  // oldest input first
  double ownTaps_[kTaps] = {};
  double standardTaps_[kTaps] = {};
  double standardShare_ = 0.0;
  bool productsOnly_ = false;
  Pair mix_[441];            // exp(-j 2 pi 1900 n / 22050): 441 samples are 38 whole turns
  // Mixed-down raw samples the low-pass still reaches back to, oldest first.
  Pair history_[kTaps] = {};
  std::int64_t raw_ = 0;
  double lastRe_ = 0.0, lastIm_ = 0.0;  // the previous low-passed value
  // Two running box sums of the products, with the values they must drop.
  double box1Re_[kBoxLength] = {}, box1Im_[kBoxLength] = {};
  double box2Re_[kBoxLength] = {}, box2Im_[kBoxLength] = {};
  double sum1Re_ = 0, sum1Im_ = 0, sum2Re_ = 0, sum2Im_ = 0;
  int boxAt_ = 0;
  SampleRing levels_;
  SampleRing productRe_;
  SampleRing productIm_;
  SampleRing amplitude_;
};

}  // namespace tarnwell

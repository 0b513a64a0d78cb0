// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small FM signal synthesis for the reception-chain tests and benchmarks:
// a phase-continuous oscillator and two ready-made recordings. Any thread.
// Units: Hz, samples at 22050 Hz, 16-bit sample values.

#include <cstdint>
#include <random>
#include <vector>

namespace tarnwell::test {

constexpr double kChainSampleRateHz = 22050;

// Phase-continuous FM oscillator; samples are rounded and clipped to 16 bits.
class FmOscillator {
 public:
  explicit FmOscillator(double amplitude = 12000) : amplitude_(amplitude) {}
  void SetAmplitude(double amplitude) { amplitude_ = amplitude; }
  std::int16_t Next(double frequencyHz);
  // A sub-carrier that swings between black (1500 Hz) and white (2300 Hz)
  // rateHz times a second, for `samples` samples.
  void Swing(double rateHz, int samples, std::vector<std::int16_t>& out);
  void Tone(double frequencyHz, int samples, std::vector<std::int16_t>& out);

 private:
  double amplitude_;
  double phase_ = 0;
  double swingPhase_ = 0;
};

// 1500 Hz for level 0 to 2300 Hz for level 255.
double FrequencyForLevel(double level);

// A fax-like recording at 120 or 60 rpm: phasing lines, then picture lines
// with a sync bar of `syncMs` and varied content. `samplesPerLine` may be
// fractional to model a clock offset.
std::vector<std::int16_t> MakeFaxLikeSignal(double seconds, int rpm, double syncMs, double samplesPerLine,
                                            std::uint32_t seed);

// Everything the chain meets: silence, start and stop swings, phasing lines,
// sync bars with drift, FM sweeps 1000..2600 Hz, steps, noise, clipping.
std::vector<std::int16_t> MakeVariedSignal(std::uint32_t seed);

}  // namespace tarnwell::test

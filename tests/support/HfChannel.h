// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An HF channel of our own for the reception tests: what a short-wave path
// and a receiver do to the audio a fax transmitter sends. Up to two paths
// (the second later by a delay), each with a complex gain that fades as a
// Gaussian process with a Gaussian Doppler spectrum (the two-path model of
// ITU-R F.1487), the receiver tuned off by a frequency offset, its sample
// clock off by some ppm, and white Gaussian noise at a signal-to-noise ratio
// measured in a 3 kHz band (or the whole band). Deterministic by seed. Any thread; no shared
// state. Units: samples at 22050 Hz, Hz, ms, dB.

#include <cstdint>
#include <limits>
#include <vector>

namespace tarnwell::test {

struct HfChannelOptions {
  // 0: the signal passes unfaded; 1: one fading path; 2: two fading paths of
  // equal mean power.
  int Paths = 0;
  double DelayMs = 0.0;   // the second path's delay behind the first
  double SpreadHz = 0.0;  // Doppler spread of each path: twice the standard deviation of its spectrum
  // Mean signal power over the noise power in NoiseBandHz (3 kHz as radio
  // practice has it, or 11025 Hz: the whole band, as the fax generator
  // counts); infinity: no noise.
  double SnrDb = std::numeric_limits<double>::infinity();
  double NoiseBandHz = 3000.0;
  double OffsetHz = 0.0;   // every audio frequency is this much higher (receiver tuned off)
  double ClockPpm = 0.0;   // the receiver's sample clock runs fast by this much
  double OutputRms = 5000; // mean signal level at the output, sample units (room for fading peaks)
  std::uint64_t Seed = 1;
};

// The common test conditions: moderate (1 ms, 0.5 Hz) and disturbed (2 ms,
// 1 Hz) mid-latitude paths.
HfChannelOptions ModerateChannel(double snrDb, std::uint64_t seed);
HfChannelOptions DisturbedChannel(double snrDb, std::uint64_t seed);

// The received audio for `input` (22050 Hz mono). Same length as the input
// when the clock is not off, else stretched or shrunk by it.
std::vector<std::int16_t> PassHfChannel(const std::vector<std::int16_t>& input, const HfChannelOptions& options);

// The complex gain of one fading path over `count` samples at 22050 Hz,
// mean power `power` (a helper of PassHfChannel, open for its tests).
struct FadingGain {
  std::vector<double> Re;
  std::vector<double> Im;
};
FadingGain MakeFadingGain(std::size_t count, double spreadHz, double power, std::uint64_t seed);

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The HF channel simulator the quality figures rest on: each impairment
// measured on a plain tone, so that a wrong sign or factor in it cannot hide
// behind a receiver that copes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/HfChannel.h"

namespace tarnwell {
namespace {

using test::HfChannelOptions;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 22050.0;

std::vector<std::int16_t> Tone(double hz, double seconds, double amplitude = 10000.0) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t n = 0; n < out.size(); ++n) {
    out[n] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * static_cast<double>(n) / kRate)));
  }
  return out;
}

// Frequency from the rising zero crossings between `from` and `to`.
double MeasuredHz(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t n = from + 1; n < to; ++n) {
    if (x[n - 1] < 0 && x[n] >= 0) {
      const double t = static_cast<double>(n - 1) + static_cast<double>(-x[n - 1]) / (x[n] - x[n - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

double Power(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t n = from; n < to; ++n) sum += static_cast<double>(x[n]) * x[n];
  return sum / static_cast<double>(to - from);
}

struct ShiftCase {
  const char* Name;
  double ToneHz;
  double OffsetHz;
  double ClockPpm;
};

class ChannelFrequency : public ::testing::TestWithParam<ShiftCase> {};

// A mistuned receiver hears every frequency moved by the offset; a fast
// sample clock hears it lower by the clock's ppm.
TEST_P(ChannelFrequency, MovesTonesAsAReceiverWould) {
  const ShiftCase& c = GetParam();
  HfChannelOptions o;
  o.OffsetHz = c.OffsetHz;
  o.ClockPpm = c.ClockPpm;
  const std::vector<std::int16_t> in = Tone(c.ToneHz, 4.0);
  const std::vector<std::int16_t> out = test::PassHfChannel(in, o);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(std::floor(in.size() * (1.0 + c.ClockPpm * 1e-6))));
  const double expected = (c.ToneHz + c.OffsetHz) / (1.0 + c.ClockPpm * 1e-6);
  // The middle, away from the Hilbert transformer's run-in at the ends.
  EXPECT_NEAR(MeasuredHz(out, out.size() / 4, 3 * out.size() / 4), expected, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelFrequency,
                         ::testing::Values(ShiftCase{"Carrier", 1900, 0, 0}, ShiftCase{"TunedHigh", 1900, 60, 0},
                                           ShiftCase{"TunedLowStartTone", 300, -100, 0},
                                           ShiftCase{"FastClock", 1900, 0, 500}, ShiftCase{"SlowClock", 2300, 0, -800}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The noise in a 3 kHz band (or the whole band) stands the asked ratio below
// the signal's mean power, whatever the signal's level.
TEST(ChannelNoise, SitsAtTheAskedRatio) {
  for (const double band : {3000.0, 11025.0}) {
    HfChannelOptions o;
    o.SnrDb = 10.0;
    o.NoiseBandHz = band;
    // Silence in, only noise out: its power over the whole band.
    std::vector<std::int16_t> in = Tone(1900, 2.0);
    in.resize(in.size() + static_cast<std::size_t>(2.0 * kRate), 0);
    const std::vector<std::int16_t> out = test::PassHfChannel(in, o);
    const std::size_t half = in.size() / 2;
    const double noise = Power(out, half + 4410, out.size());
    const double signal = o.OutputRms * o.OutputRms;
    const double inBand = noise * band / (kRate / 2);
    EXPECT_NEAR(10.0 * std::log10(signal / inBand), 10.0, 0.3) << band << " Hz";
  }
}

// A fading path's gain: unit mean power (over a long run), and a Gaussian
// Doppler spectrum of the given spread, whose autocorrelation falls to
// exp(-1/2) after 1 / (pi * spread) seconds.
TEST(ChannelFading, GainHasTheAskedPowerAndSpread) {
  constexpr double kSpread = 1.0;
  constexpr std::size_t kSeconds = 2000;
  double power = 0, lagged = 0;
  const double lagSeconds = 1.0 / (kPi * kSpread);
  const auto lag = static_cast<std::size_t>(lagSeconds * kRate);
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    const test::FadingGain g = test::MakeFadingGain(kSeconds * 22050 / 10, kSpread, 1.0, seed);
    const std::size_t n = g.Re.size();
    for (std::size_t i = 0; i + lag < n; i += 7) {
      power += g.Re[i] * g.Re[i] + g.Im[i] * g.Im[i];
      lagged += g.Re[i] * g.Re[i + lag] + g.Im[i] * g.Im[i + lag];
    }
  }
  EXPECT_NEAR(lagged / power, std::exp(-0.5), 0.06);
  // Mean power: the two runs together cover 400 s, about 800 independent fades.
  double mean = 0;
  std::size_t count = 0;
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    const test::FadingGain g = test::MakeFadingGain(kSeconds * 22050 / 10, kSpread, 1.0, seed);
    for (std::size_t i = 0; i < g.Re.size(); i += 7, ++count) mean += g.Re[i] * g.Re[i] + g.Im[i] * g.Im[i];
  }
  EXPECT_NEAR(mean / static_cast<double>(count), 1.0, 0.15);
}

// Deterministic by seed: the same seed gives the same audio, another another.
TEST(ChannelFading, SameSeedSameChannelOtherSeedOther) {
  const std::vector<std::int16_t> in = Tone(1900, 3.0);
  const HfChannelOptions a = test::ModerateChannel(20.0, 5);
  HfChannelOptions b = a;
  b.Seed = 6;
  EXPECT_EQ(test::PassHfChannel(in, a), test::PassHfChannel(in, a));
  EXPECT_NE(test::PassHfChannel(in, a), test::PassHfChannel(in, b));
}

// Over a long tone the fading output keeps the asked mean level, and it
// fades: some 0.1 s blocks are far weaker than the mean.
TEST(ChannelFading, FadesAroundTheAskedLevel) {
  HfChannelOptions o = test::DisturbedChannel(std::numeric_limits<double>::infinity(), 3);
  const std::vector<std::int16_t> out = test::PassHfChannel(Tone(1900, 120.0), o);
  const double mean = Power(out, 0, out.size());
  EXPECT_NEAR(10.0 * std::log10(mean / (o.OutputRms * o.OutputRms)), 0.0, 2.0);
  int deep = 0;
  for (std::size_t at = 0; at + 2205 <= out.size(); at += 2205) deep += Power(out, at, at + 2205) < 0.1 * mean;
  EXPECT_GT(deep, 5);
}

}  // namespace
}  // namespace tarnwell

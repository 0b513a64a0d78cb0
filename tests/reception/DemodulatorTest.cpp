// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "reception/Demodulator.h"
#include "reception/LineAssembler.h"
#include "reception/ReceiverState.h"
#include "support/ChainTestSignal.h"

namespace tarnwell {
namespace {

// Checks the receiver's filter tables and its FM demodulator by feeding synthetic tones and
// silence through it, one buffer at a time. The table test measures gains directly; the fixture
// tests copy samples into Work, call Demodulator::Process and read back phases, demodulated values
// and spectrum input. Filter delays and the last phase live in the shared ReceiverState, so
// buffers must be run in signal order, and checks on settled output look at a later buffer than
// the first.
constexpr double kPi = 3.141592653589793;

// Magnitude of the filter's frequency response, summed straight from its definition at the 22050
// Hz sample rate. The pointer must lead to kFilterTaps values; at 0 Hz the result is just the
// absolute sum of the taps.
double GainAt(const double* taps, double frequencyHz) {
  std::complex<double> sum = 0;
  for (int k = 0; k < kFilterTaps; ++k) sum += taps[k] * std::polar(1.0, -2 * kPi * frequencyHz * k / 22050);
  return std::abs(sum);
}

TEST(FilterTaps, SymmetryZerosAndGainsHold) {
  // The mirror index 50 - k pairs tap 0 with tap 50 and leaves tap 25 in the middle. Antisymmetry
  // forces that middle Hilbert tap to zero, which agrees with the rule that odd taps vanish.
  for (int k = 0; k < kFilterTaps; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(kBandPassTaps[50 - k], kBandPassTaps[k]);
    EXPECT_EQ(kLowPassTaps[50 - k], kLowPassTaps[k]);
    EXPECT_EQ(kHilbertTaps[50 - k], -kHilbertTaps[k]);
    if (k % 2 == 1) EXPECT_EQ(kHilbertTaps[k], 0.0);
    else EXPECT_NE(kHilbertTaps[k], 0.0);
  }
  // The plain sum is the low-pass gain at 0 Hz. It is slightly above one, so it scales the settled
  // demodulator levels expected further down.
  double dc = 0;
  for (double t : kLowPassTaps) dc += t;
  EXPECT_NEAR(dc, 1.01502, 1e-5);
  for (double f : {1320.0, 1500.0, 1900.0, 2300.0, 2500.0}) EXPECT_NEAR(GainAt(kBandPassTaps, f), 1.0, 0.01) << f;
  // The band edges are the half-amplitude points, about 6 dB down.
  for (double f : {800.0, 3000.0}) EXPECT_NEAR(GainAt(kBandPassTaps, f), 0.5, 0.03) << f;
  for (double f : {600.0, 1500.0, 2300.0, 10000.0}) EXPECT_NEAR(GainAt(kHilbertTaps, f), 1.0, 0.012) << f;
  // Relative to the DC gain: the limit is about 0.051, not 0.05.
  EXPECT_LT(GainAt(kLowPassTaps, 1000.0), 0.05 * dc);
}

class DemodulatorFixture : public ::testing::Test {
 protected:
  void SetUp() override { InitialiseReceiverState(*state_); }

  // Process works in place: Work goes in as samples and comes out as phases, so it is refilled
  // before each call. The vector must hold kBufferSamples values from first onwards.
  void Run(const std::vector<std::int16_t>& samples, int first) {
    for (int n = 0; n < kBufferSamples; ++n) state_->Work[n] = samples[first + n];
    Demodulator::Process(*state_);
  }

  // GoogleTest builds a new fixture object per test, so no delay line or phase leaks from one test
  // to the next.
  std::unique_ptr<ReceiverState> state_ = std::make_unique<ReceiverState>();
};

struct SteadyCase {
  const char* name;
  double frequencyHz;  // 0: silence
  double expected;     // settled DemodBuffer value
  double tolerance;
  int level;           // picture level after the line assembler
};

class SteadyTone : public DemodulatorFixture, public ::testing::WithParamInterface<SteadyCase> {};

// Four buffers: the last one must be settled everywhere, its first sample
// included (which needs the last phase of the buffer before), and every line
// point must carry the expected picture level.
TEST_P(SteadyTone, SettlesAtItsLevelThroughoutTheBuffer) {
  const SteadyCase c = GetParam();
  // Silence is made with amplitude 0. One oscillator makes all four buffers in a single call, so
  // the tone has no phase jump at a buffer border.
  test::FmOscillator osc(c.frequencyHz == 0 ? 0 : 10000);
  std::vector<std::int16_t> samples;
  osc.Tone(c.frequencyHz, 4 * kBufferSamples, samples);
  for (int b = 0; b < 4; ++b) Run(samples, b * kBufferSamples);

  for (int n = 0; n < kBufferSamples; ++n) {
    ASSERT_NEAR(state_->DemodBuffer[n], c.expected, c.tolerance) << "n = " << n;
  }
  ASSERT_FALSE(LineAssembler::Process(*state_, ReceptionSettings{}));
  for (int k = 0; k < kPointsPerBuffer; ++k) ASSERT_EQ(state_->LineBuffer[k], c.level) << "point " << k;
}

// The expected values lie on one line of about 0.319 per Hz: from 1900 to 2300 Hz is 400 * 0.319 =
// 127.5, and silence sits where 0 Hz would. The levels fit adding 128, dropping the fraction and
// clamping to 0..255: -2.42 gives 125, 125.11 gives 253, and 157.0 ends at 255.
INSTANTIATE_TEST_SUITE_P(
    Levels, SteadyTone,
    ::testing::Values(SteadyCase{"Silence", 0, -608.15, 0.01, 0}, SteadyCase{"Black1500", 1500, -129.92, 0.3, 0},
                      SteadyCase{"Grey1900", 1900, -2.42, 0.3, 125}, SteadyCase{"White2300", 2300, 125.11, 0.3, 253},
                      SteadyCase{"Above2306", 2400, 157.0, 0.5, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemodulatorFixture, PhaseWrapsAcrossPiWithoutDisturbingTheStep) {
  test::FmOscillator osc(10000);
  std::vector<std::int16_t> samples;
  osc.Tone(1900, 3 * kBufferSamples, samples);
  for (int b = 0; b < 3; ++b) Run(samples, b * kBufferSamples);
  // The phase falls with time; each time it passes -pi it reappears near +pi.
  int wraps = 0;
  for (int n = 1; n < kBufferSamples; ++n) {
    ASSERT_GE(state_->Work[n], -kPi);
    ASSERT_LE(state_->Work[n], kPi);
    // As the phase falls, a rise from one sample to the next can only be a wrap.
    if (state_->Work[n] > state_->Work[n - 1]) ++wraps;
  }
  EXPECT_GT(wraps, 150);
  const auto [lo, hi] = std::minmax_element(state_->DemodBuffer, state_->DemodBuffer + kBufferSamples);
  // A wrap missed in the phase difference would show as a spike far beyond this spread.
  EXPECT_LT(*hi - *lo, 0.6);
  // The next buffer's first phase step is taken from this value.
  EXPECT_EQ(state_->LastPhase, state_->Work[kBufferSamples - 1]);
}

TEST_F(DemodulatorFixture, SilenceGivesZeroPhaseAndSpectrumInputIsTheBandPassedSignal) {
  std::vector<std::int16_t> samples(kBufferSamples, 0);
  Run(samples, 0);
  for (int n = 0; n < kBufferSamples; ++n) {
    ASSERT_EQ(state_->Work[n], 0.0);
    ASSERT_EQ(state_->SpectrumInput[n], 0.0);
  }

  test::FmOscillator osc(8000);
  samples.clear();
  osc.Tone(1900, 2 * kBufferSamples, samples);
  Run(samples, 0);
  // The second buffer is measured, after the filter's run-in; 80 is the 1 % that the band-pass
  // gain may deviate at 1900 Hz.
  Run(samples, kBufferSamples);
  const double peak = *std::max_element(state_->SpectrumInput, state_->SpectrumInput + kBufferSamples);
  EXPECT_NEAR(peak, 8000, 80);
}

// After a tone, silence flushes the three delay lines and comes back to the
// silence level: the state carries over, but nothing sticks.
TEST_F(DemodulatorFixture, ToneThenSilenceReturnsToTheSilenceLevel) {
  test::FmOscillator osc(10000);
  std::vector<std::int16_t> samples;
  osc.Tone(2100, kBufferSamples, samples);
  // Pads the one buffer of tone with two buffers of silence; the checks see the last.
  samples.resize(3 * kBufferSamples, 0);
  for (int b = 0; b < 3; ++b) Run(samples, b * kBufferSamples);
  for (int n = 0; n < kBufferSamples; ++n) ASSERT_NEAR(state_->DemodBuffer[n], -608.15, 0.01);
  // Exact zero is fair here, since this delay line holds plain input samples and no fed-back
  // output.
  for (int k = 0; k < kFilterTaps; ++k) EXPECT_EQ(state_->BandPassDelay[k], 0.0);
}

}  // namespace
}  // namespace tarnwell

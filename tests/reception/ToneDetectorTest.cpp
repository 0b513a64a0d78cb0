// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reception/ReceiverState.h"
#include "reception/ToneDetector.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

constexpr double kSteadyLevel = -2.42;  // a 1900 Hz carrier after the demodulator

// Stands in for the receive controls: the start action sets Sweeping, the
// stop action clears it, as the real ones do.
class RecordingActions : public ToneActions {
 public:
  explicit RecordingActions(ReceiverState& s) : s_(s) {}
  void StartAction() override {
    ++starts;
    // The start guard reads this flag, so later buffers of the same signal find a sweep running
    // and StartAction is not called again.
    test::Set(s_.Sweeping, 1);
  }
  void StopAction() override {
    ++stops;
    test::Set(s_.Sweeping, 0);
  }
  // Counted as well as flagged: a second call would leave Sweeping unchanged and go unnoticed
  // without the count.
  int starts = 0;
  int stops = 0;

 private:
  ReceiverState& s_;
};

class ToneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitialiseReceiverState(s);
    ToneDetector::Setup(s);
  }

  // One buffer of demodulated levels: a black/white swing at rateHz for the
  // first toneSamples samples (0 for none), a steady carrier after it.
  void Feed(double rateHz, int toneSamples = kBufferSamples) {
    for (int n = 0; n < kBufferSamples; ++n) {
      // The phase moves by a fraction of a cycle per sample: at 300 Hz a swing takes 22050 / 300 =
      // 73.5 samples, at 450 Hz 49. It goes on from buffer to buffer, so consecutive calls make
      // one unbroken swing. At rate 0 it stands still and the tone part is a constant 120 or -125,
      // which holds no rhythm either.
      swingPhase_ += rateHz / 22050;
      if (swingPhase_ >= 1) swingPhase_ -= 1;
      s.DemodBuffer[n] = n < toneSamples ? (swingPhase_ < 0.5 ? 120.0 : -125.0) : kSteadyLevel;
    }
    ToneDetector::Process(s, toneDetectTime, actions);
  }

  // Declared first: the reference below binds to it.
  std::unique_ptr<ReceiverState> state_ = std::make_unique<ReceiverState>();
  ReceiverState& s = *state_;
  int toneDetectTime = 20;
  RecordingActions actions{s};

 private:
  double swingPhase_ = 0;
};

TEST_F(ToneFixture, CoefficientsFollowFromFrequencyBandwidthAndGain) {
  struct Row { double a1, a2, b0; };
  // The equal a2 gives both resonators the same bandwidth; a1 sets the frequency. For the first
  // row 2 * sqrt(0.997154538874) * cos(2 * pi * 300 / 22050) = 1.98985958593, and 450 in place of
  // 300 gives the second.
  const Row rows[2] = {{1.98985958593, -0.997154538874, 0.00853814342956},
                       {1.98075591731, -0.997154538874, 0.0127877161685}};
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(s.Resonator[j].a1, rows[j].a1, 1e-11);
    EXPECT_NEAR(s.Resonator[j].a2, rows[j].a2, 1e-12);
    EXPECT_NEAR(s.Resonator[j].b0, rows[j].b0, 1e-13);
    EXPECT_EQ(s.Resonator[j].y1, 0.0);
  }
  EXPECT_EQ(s.Envelope.A1, 1.95970703);
  EXPECT_EQ(s.Envelope.B1, 0.00039794);
}

struct PeakCase {
  const char* name;
  double rateHz;
  double minStart, maxStart;  // TonePeak[0]
  double minStop, maxStop;    // TonePeak[1]
};

class TonePeaks : public ToneFixture, public ::testing::WithParamInterface<PeakCase> {};

TEST_P(TonePeaks, SwingRhythmDecidesWhichChannelPasses) {
  const PeakCase c = GetParam();
  // A narrow resonator builds up slowly, so the peaks are read after three buffers.
  for (int b = 0; b < 3; ++b) Feed(c.rateHz);
  // For a swing, the matching channel must exceed 5e7 and the other stay under 1e7, a gap of five
  // times. A lower bound of 0 still demands a peak above zero.
  EXPECT_GT(s.TonePeak[0], c.minStart);
  EXPECT_LT(s.TonePeak[0], c.maxStart);
  EXPECT_GT(s.TonePeak[1], c.minStop);
  EXPECT_LT(s.TonePeak[1], c.maxStop);
}

INSTANTIATE_TEST_SUITE_P(Signals, TonePeaks,
                         ::testing::Values(PeakCase{"Start300", 300, 5e7, 2e8, 0, 1e7},
                                           PeakCase{"Stop450", 450, 0, 1e7, 5e7, 2e8},
                                           PeakCase{"Carrier", 0, 0, 1e6, 0, 1e6}),
                         [](const auto& info) { return std::string(info.param.name); });

class ToneConfirmation : public ToneFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // The base must run first, so that the armed flag is set on an initialised state.
    ToneFixture::SetUp();
    toneDetectTime = GetParam();
    test::Set(s.AutoControlArmed, 1);
  }
};

TEST_P(ToneConfirmation, StartActsInBufferDetectTimePlusTwoAndOnlyOnce) {
  const int t = GetParam();
  // With t = 20, buffers 1 to 21 bring the count to 21 without any action; buffer 22 finds it
  // above 20 and acts.
  for (int b = 1; b <= t + 1; ++b) {
    Feed(300);
    ASSERT_EQ(actions.starts, 0) << "buffer " << b;
    ASSERT_EQ(s.Panel8, Lamp::Black) << "buffer " << b;
  }
  EXPECT_EQ(s.StartToneCount, t + 1);
  Feed(300);
  EXPECT_EQ(actions.starts, 1);
  EXPECT_EQ(s.Panel8, Lamp::Red);
  EXPECT_EQ(s.Sweeping, 1);
  Feed(300);
  Feed(300);
  EXPECT_EQ(actions.starts, 1);
  EXPECT_EQ(s.Panel8, Lamp::Red);
}

TEST_P(ToneConfirmation, OneBufferShortDoesNothingAndTheNextSignalCountsFromZero) {
  const int t = GetParam();
  // The swing ends 30 ms into its (t + 1)-th buffer, so the resonator has
  // rung down before the next buffer starts.
  for (int b = 1; b <= t; ++b) Feed(300);
  // The part-filled buffer still counts, giving t + 1, but the buffer that would confirm the
  // signal holds no tone, so the count drops to 0 and nothing acts.
  Feed(300, 661);
  EXPECT_EQ(s.StartToneCount, t + 1);
  Feed(0);
  EXPECT_EQ(s.StartToneCount, 0);
  EXPECT_EQ(actions.starts, 0);
  EXPECT_EQ(s.Panel8, Lamp::Black);

  for (int b = 1; b <= t + 1; ++b) Feed(300);
  EXPECT_EQ(actions.starts, 0);
  Feed(300);
  EXPECT_EQ(actions.starts, 1);
}

INSTANTIATE_TEST_SUITE_P(DetectTimes, ToneConfirmation, ::testing::Values(0, 20, 50));

struct ActionCase {
  const char* name;
  double rateHz;
  bool sweeping, armed;
  int sweepColumn;
  int starts, stops;
  Lamp lamp;
  bool sweepingAfter;
};

class ToneActionGuards : public ToneFixture, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ToneActionGuards, ActionsRunOnlyWhenTheirGuardsHold) {
  const ActionCase c = GetParam();
  // With detect time 0 a signal is confirmed in the second buffer; the other two of the four would
  // show an action that repeats.
  toneDetectTime = 0;
  test::Set(s.Sweeping, c.sweeping);
  test::Set(s.AutoControlArmed, c.armed);
  test::Set(s.SweepColumn, c.sweepColumn);
  for (int b = 0; b < 4; ++b) Feed(c.rateHz);
  EXPECT_EQ(actions.starts, c.starts);
  EXPECT_EQ(actions.stops, c.stops);
  EXPECT_EQ(s.Panel8, c.lamp);
  EXPECT_EQ(s.Sweeping, c.sweepingAfter ? 1 : 0);
}

// The lamp shows the confirmed signal whatever the guards say. Starting needs armed and not
// sweeping; stopping needs armed, sweeping and a column above 0. The refusing rows each break one
// of these.
INSTANTIATE_TEST_SUITE_P(
    Guards, ToneActionGuards,
    ::testing::Values(ActionCase{"StartArmed", 300, false, true, 0, 1, 0, Lamp::Red, true},
                      ActionCase{"StartWhileSweepingOnlyColours", 300, true, true, 5, 0, 0, Lamp::Red, true},
                      ActionCase{"StartNotArmedOnlyColours", 300, false, false, 0, 0, 0, Lamp::Red, false},
                      ActionCase{"StopArmed", 450, true, true, 3, 0, 1, Lamp::Yellow, false},
                      ActionCase{"StopBeforeFirstColumnDoesNotStop", 450, true, true, 0, 0, 0, Lamp::Yellow, true},
                      ActionCase{"StopNotArmedOnlyColours", 450, true, false, 3, 0, 0, Lamp::Yellow, true},
                      ActionCase{"StopWhileIdle", 450, false, true, 3, 0, 0, Lamp::Yellow, false},
                      ActionCase{"CarrierNothing", 0, false, true, 3, 0, 0, Lamp::Black, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the start signal has turned the panel red, a stop signal being counted
// keeps it from turning black until the stop is confirmed.
TEST_F(ToneFixture, StopBeingCountedKeepsTheRedPanel) {
  toneDetectTime = 5;
  for (int b = 0; b < 7; ++b) Feed(300);
  ASSERT_EQ(s.Panel8, Lamp::Red);
  int buffers = 0;
  // The limit of 20 ends the loop if the stop count never rises. Once the count reaches 6, the
  // buffer after it confirms.
  while (s.StopToneCount <= toneDetectTime && buffers < 20) {
    Feed(450);
    ++buffers;
    ASSERT_EQ(s.Panel8, Lamp::Red) << "buffer " << buffers;
  }
  ASSERT_EQ(s.StartToneCount, 0);
  Feed(450);
  EXPECT_EQ(s.Panel8, Lamp::Yellow);
  for (int b = 0; b < 3; ++b) Feed(0);
  EXPECT_EQ(s.Panel8, Lamp::Black);
}

// The hard limiter sends an exact 0 the same way as a positive level.
TEST_F(ToneFixture, ExactZeroCountsAsPositive) {
  auto run = [](double value) {
    auto st = std::make_unique<ReceiverState>();
    InitialiseReceiverState(*st);
    ToneDetector::Setup(*st);
    RecordingActions a(*st);
    for (double& v : st->DemodBuffer) v = value;
    ToneDetector::Process(*st, 20, a);
    return st->Resonator[0].y1;
  };
  const double zero = run(0.0);
  // Exact equality holds because the limiter leaves just the sign; the size of the level has no
  // effect.
  EXPECT_EQ(zero, run(1e-9));
  EXPECT_GT(zero, 0.0);
  // From rest the resonator is linear, so turning the sign of a constant input turns the sign of
  // its output exactly.
  EXPECT_EQ(run(-1e-9), -zero);
}

}  // namespace
}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/ToneDetector.h"

#include <cmath>

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSamplePeriod = 1.0 / kSampleRateHz;
constexpr double kToneFreqHz[2] = {300, 450};  // start, stop
constexpr double kBandwidthHz = 10;
constexpr double kGain = 0.1;
constexpr double kToneThreshold = 1e7;
constexpr double kLimit = 10000;

}  // namespace

void ToneDetector::Setup(ReceiverState& s) {
  for (int j = 0; j < 2; ++j) {
    const double omega = 2 * kPi * kToneFreqHz[j] * kSamplePeriod;
    const double r = std::exp(-kPi * kBandwidthHz * kSamplePeriod);
    ToneResonator& res = s.Resonator[j];
    res.a1 = 2 * r * std::cos(omega);
    res.a2 = -(r * r);
    res.b0 = kGain * std::sin(omega);
    res.y1 = 0;
    res.y2 = 0;
  }
  // Second-order Butterworth low-pass, 100 Hz cut-off at 22050 Hz.
  EnvelopeLowPass& env = s.Envelope;
  env.A1 = 1.95970703;
  env.A2 = -0.96050292;
  env.B0 = 0.00019897;
  env.B1 = 0.00039794;
  env.B2 = 0.00019897;
  for (int j = 0; j < 2; ++j) {
    env.w1[j] = 0;
    env.w2[j] = 0;
  }
}

namespace {

// One channel's resonator and envelope state, held in registers for a buffer.
struct Channel {
  double y1, y2, w1, w2, peak;

  // Resonator, energy, envelope (direct form II) and peak of one limited sample.
  inline void Step(double x, const ToneResonator& res, const EnvelopeLowPass& env) {
    const double y = res.b0 * x + res.a1 * y1 + res.a2 * y2;
    y2 = y1;
    y1 = y;
    const double e = y * y * 0.001;
    const double w = e + env.A1 * w1 + env.A2 * w2;
    const double out = env.B0 * w + env.B1 * w1 + env.B2 * w2;
    w2 = w1;
    w1 = w;
    if (out > peak) peak = out;
  }
};

}  // namespace

void ToneDetector::Process(ReceiverState& s, int toneDetectTime, ToneActions& actions) {
  EnvelopeLowPass& env = s.Envelope;
  ToneResonator& r0 = s.Resonator[0];
  ToneResonator& r1 = s.Resonator[1];
  // The two channels share nothing but their input, so they run in one loop;
  // each keeps its own order of operations.
  Channel a{r0.y1, r0.y2, env.w1[0], env.w2[0], 0};
  Channel b{r1.y1, r1.y2, env.w1[1], env.w2[1], 0};
  for (int n = 0; n < kBufferSamples; ++n) {
    // Hard limiting makes the measure depend on the rhythm of the swings only.
    const double x = s.DemodBuffer[n] < 0 ? -kLimit : kLimit;
    a.Step(x, r0, env);
    b.Step(x, r1, env);
  }
  r0.y1 = a.y1;
  r0.y2 = a.y2;
  r1.y1 = b.y1;
  r1.y2 = b.y2;
  env.w1[0] = a.w1;
  env.w2[0] = a.w2;
  env.w1[1] = b.w1;
  env.w2[1] = b.w2;
  s.TonePeak[0] = a.peak;
  s.TonePeak[1] = b.peak;

  if (s.TonePeak[0] <= kToneThreshold) {
    s.StartToneCount = 0;
    if (s.StopToneCount == 0) s.Panel8 = Lamp::Black;
  } else if (s.StartToneCount <= toneDetectTime) {
    s.StartToneCount = s.StartToneCount + 1;
  } else {
    s.Panel8 = Lamp::Red;
    if (!s.Sweeping && s.AutoControlArmed) actions.StartAction();
  }

  if (s.TonePeak[1] <= kToneThreshold) {
    s.StopToneCount = 0;
    if (s.StartToneCount == 0) s.Panel8 = Lamp::Black;
  } else if (s.StopToneCount <= toneDetectTime) {
    s.StopToneCount = s.StopToneCount + 1;
  } else {
    s.Panel8 = Lamp::Yellow;
    if (s.Sweeping && s.AutoControlArmed && s.SweepColumn != 0) actions.StopAction();
  }
}

}  // namespace tarnwell

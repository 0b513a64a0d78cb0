#include "reception/ToneDetector.h"

#include <cmath>

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSamplePeriod = 1.0 / 22050;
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

void ToneDetector::Process(ReceiverState& s, int toneDetectTime, ToneActions& actions) {
  const EnvelopeLowPass& env = s.Envelope;
  ToneResonator& r0 = s.Resonator[0];
  ToneResonator& r1 = s.Resonator[1];
  // The two channels share nothing but their input, so they run in one loop;
  // each keeps its own order of operations.
  double y1a = r0.y1, y2a = r0.y2, w1a = env.w1[0], w2a = env.w2[0], peakA = 0;
  double y1b = r1.y1, y2b = r1.y2, w1b = env.w1[1], w2b = env.w2[1], peakB = 0;
  for (int n = 0; n < kBufferSamples; ++n) {
    // Hard limiting makes the measure depend on the rhythm of the swings only.
    const double x = s.DemodBuffer[n] < 0 ? -kLimit : kLimit;

    const double ya = r0.b0 * x + r0.a1 * y1a + r0.a2 * y2a;
    y2a = y1a;
    y1a = ya;
    const double ea = ya * ya * 0.001;
    const double wa = ea + env.A1 * w1a + env.A2 * w2a;
    const double outA = env.B0 * wa + env.B1 * w1a + env.B2 * w2a;
    w2a = w1a;
    w1a = wa;
    if (outA > peakA) peakA = outA;

    const double yb = r1.b0 * x + r1.a1 * y1b + r1.a2 * y2b;
    y2b = y1b;
    y1b = yb;
    const double eb = yb * yb * 0.001;
    const double wb = eb + env.A1 * w1b + env.A2 * w2b;
    const double outB = env.B0 * wb + env.B1 * w1b + env.B2 * w2b;
    w2b = w1b;
    w1b = wb;
    if (outB > peakB) peakB = outB;
  }
  r0.y1 = y1a;
  r0.y2 = y2a;
  r1.y1 = y1b;
  r1.y2 = y2b;
  s.Envelope.w1[0] = w1a;
  s.Envelope.w2[0] = w2a;
  s.Envelope.w1[1] = w1b;
  s.Envelope.w2[1] = w2b;
  s.TonePeak[0] = peakA;
  s.TonePeak[1] = peakB;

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

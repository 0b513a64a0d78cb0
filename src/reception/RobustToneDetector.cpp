// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustToneDetector.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kToneHz[2] = {300.0, 450.0};
constexpr double kBandwidthHz = 10.0;
constexpr double kLimit = 10000.0;

}  // namespace

void RobustToneDetector::Reset() {
  const double period = 1.0 / kSampleRateHz;
  for (int j = 0; j < 2; ++j) {
    const double omega = 2 * kPi * kToneHz[j] * period;
    const double r = std::exp(-kPi * kBandwidthHz * period);
    channel_[j] = Channel{0.1 * std::sin(omega), 2 * r * std::cos(omega), -(r * r), 0, 0, 0, 0};
  }
  // Second-order Butterworth low-pass, 100 Hz at 22050 Hz, as the standard detector.
  A1_ = 1.95970703;
  A2_ = -0.96050292;
  B0_ = 0.00019897;
  B1_ = 0.00039794;
  B2_ = 0.00019897;
  swingHeard_[0] = swingHeard_[1] = false;
}

double RobustToneDetector::Step(Channel& c, double x) const {
  const double y = c.b0 * x + c.a1 * c.y1 + c.a2 * c.y2;
  c.y2 = c.y1;
  c.y1 = y;
  const double w = y * y * 0.001 + A1_ * c.w1 + A2_ * c.w2;
  const double out = B0_ * w + B1_ * c.w1 + B2_ * c.w2;
  c.w2 = c.w1;
  c.w1 = w;
  return out;
}

void RobustToneDetector::Process(ReceiverState& s, const std::int16_t* samples, int toneDetectTime,
                                 ToneActions& actions) {
  plain_.Process(samples);

  // Both channels in one loop: they share only their input.
  Channel a = channel_[0];
  Channel b = channel_[1];
  double lowA = 1e300, lowB = 1e300;
  for (int n = 0; n < kBufferSamples; ++n) {
    const double x = s.DemodBuffer[n] < 0 ? -kLimit : kLimit;
    lowA = std::min(lowA, Step(a, x));
    lowB = std::min(lowB, Step(b, x));
  }
  channel_[0] = a;
  channel_[1] = b;
  const double floor[2] = {lowA, lowB};
  for (int j = 0; j < 2; ++j) {
    swingFloor_[j] = floor[j];
    swingHeard_[j] = floor[j] > kSwingFloor;
  }
  const bool start = swingHeard_[0] || plain_.StartHeard();
  const bool stop = swingHeard_[1] || plain_.StopHeard();

  if (!start) {
    s.StartToneCount = 0;
    if (s.StopToneCount == 0) s.Panel8 = Lamp::Black;
  } else if (s.StartToneCount <= toneDetectTime) {
    s.StartToneCount = s.StartToneCount + 1;
  } else {
    s.Panel8 = Lamp::Red;
    if (!s.Sweeping && s.AutoControlArmed) actions.StartAction();
  }

  if (!stop) {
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

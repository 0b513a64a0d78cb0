// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustToneDetector.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "reception/RobustFrontEnd.h"

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRate = RobustFrontEnd::kRateHz;
// Swing rates and plain tone frequencies per kind: start (IOC 576), start (IOC 288), stop.
constexpr double kToneHz[RobustToneDetector::kKinds] = {300.0, 675.0, 450.0};
constexpr double kBandwidthHz = 10.0;
constexpr double kLimit = 10000.0;
constexpr int kBlocks = 5;
constexpr int kBlocksNeeded = 4;
// A block's envelope must reach this share of a steady swing's.
constexpr double kOnShare = 0.3;
// A plain tone is expected within this of where the known tuning puts it,
// or within the widest mistuning of where it belongs.
constexpr double kKnownReachHz = 30.0;
constexpr double kUnknownReachHz = 105.0;
constexpr double kLevelPerHz = 0.31881;

}  // namespace

RobustToneDetector::RobustToneDetector() {
  // Second-order Butterworth low-pass at 100 Hz for the envelope.
  const double k = std::tan(kPi * 100.0 / kRate);
  const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
  B0_ = k * k * norm;
  B1_ = 2.0 * B0_;
  B2_ = B0_;
  A1_ = -2.0 * (k * k - 1.0) * norm;
  A2_ = -(1.0 - std::sqrt(2.0) * k + k * k) * norm;
  Reset();
  // What a steady swing gives, measured once on a perfect one.
  for (int j = 0; j < kKinds; ++j) {
    Channel c = channel_[j];
    const int total = static_cast<int>(1.5 * kRate);
    const int settled = static_cast<int>(1.0 * kRate);
    double sum = 0.0;
    for (int n = 0; n < total; ++n) {
      const double cycles = n * kToneHz[j] / kRate;
      const double e = Step(c, cycles - std::floor(cycles) < 0.5 ? kLimit : -kLimit);
      if (n >= settled) sum += e;
    }
    onLevel_[j] = kOnShare * sum / (total - settled);
  }
}

void RobustToneDetector::Reset() {
  for (int j = 0; j < kKinds; ++j) {
    const double omega = 2 * kPi * kToneHz[j] / kRate;
    const double r = std::exp(-kPi * kBandwidthHz / kRate);
    channel_[j] = Channel{0.1 * std::sin(omega), 2 * r * std::cos(omega), -(r * r), 0, 0, 0, 0};
    history_[j] = 0;
    plainSum_[j] = 0;
    plainCount_[j] = 0;
    latched_[j] = false;
    swingHeard_[j] = plainHeard_[j] = false;
  }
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

void RobustToneDetector::ClassifyPlain(bool sweeping) {
  for (bool& h : plainHeard_) h = false;
  if (!plain_.Heard()) return;
  const double f = plain_.FrequencyHz();
  if (offsetKnown_) {
    bool any = false;
    for (int j = 0; j < kKinds; ++j) {
      plainHeard_[j] = std::fabs(f - kToneHz[j] - offsetHz_) <= kKnownReachHz;
      any = any || plainHeard_[j];
    }
    if (any) return;  // else the receiver was tuned anew: judged as if nothing were known
  }
  for (int j = 0; j < kKinds; ++j) plainHeard_[j] = std::fabs(f - kToneHz[j]) <= kUnknownReachHz;
  // 345..405 Hz is a start tuned high or a stop tuned low: a picture under
  // way waits for its stop, a receiver at rest for a start.
  if (plainHeard_[0] && plainHeard_[2]) plainHeard_[sweeping ? 0 : 2] = false;
}

RobustToneDetector::Signal RobustToneDetector::Process(ReceiverState& s, const std::int16_t* samples,
                                                       const SampleRing& levels, int count, int toneDetectTime) {
  // Swings: the levels split at the grey between black and white.
  const double mid = RobustFrontEnd::kCentreLevel + (offsetKnown_ ? kLevelPerHz * offsetHz_ : 0.0);
  const int blockLength = std::max(1, count / kBlocks);
  int blocksOn[kKinds] = {};
  double blockSum[kKinds] = {};
  Channel c0 = channel_[0], c1 = channel_[1], c2 = channel_[2];
  const std::int64_t first = levels.End() - count;
  for (int n = 0; n < count; ++n) {
    const double x = levels.At(first + n) < mid ? -kLimit : kLimit;
    blockSum[0] += Step(c0, x);
    blockSum[1] += Step(c1, x);
    blockSum[2] += Step(c2, x);
    if ((n + 1) % blockLength == 0) {
      for (int j = 0; j < kKinds; ++j) {
        blocksOn[j] += blockSum[j] / blockLength > onLevel_[j];
        blockSum[j] = 0.0;
      }
    }
  }
  channel_[0] = c0;
  channel_[1] = c1;
  channel_[2] = c2;

  plain_.Process(samples);
  ClassifyPlain(s.Sweeping != 0);

  // k of n: the confirming count is the standard one, the run it may be
  // spread over somewhat longer.
  const int needed = toneDetectTime + 2;
  const int window = std::min(64, needed + (3 * needed + 4) / 5);
  const std::uint64_t mask = window >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << window) - 1;
  int counts[kKinds];
  bool heard[kKinds];
  for (int j = 0; j < kKinds; ++j) {
    swingHeard_[j] = blocksOn[j] >= kBlocksNeeded;
    heard[j] = swingHeard_[j] || plainHeard_[j];
    history_[j] = ((history_[j] << 1) | (heard[j] ? 1u : 0u)) & mask;
    counts[j] = std::popcount(history_[j]);
    if (plainHeard_[j]) {
      plainSum_[j] += plain_.FrequencyHz();
      ++plainCount_[j];
    }
    if (counts[j] == 0) {
      latched_[j] = false;
      plainSum_[j] = 0.0;
      plainCount_[j] = 0;
    }
  }

  s.StartToneCount = std::max(counts[0], counts[1]);
  s.StopToneCount = counts[2];
  const bool startOn = (heard[0] && counts[0] >= needed) || (heard[1] && counts[1] >= needed);
  const bool stopOn = heard[2] && counts[2] >= needed;
  if (stopOn) {
    s.Panel8 = Lamp::Yellow;
  } else if (startOn) {
    s.Panel8 = Lamp::Red;
  } else if (s.StartToneCount == 0 && s.StopToneCount == 0) {
    s.Panel8 = Lamp::Black;
  }

  // One confirmation per signal; the stop first, should both come at once.
  for (int j : {2, 0, 1}) {
    if (latched_[j] || !heard[j] || counts[j] < needed) continue;
    latched_[j] = true;
    confirmedToneHz_ = plainCount_[j] > 0 ? plainSum_[j] / plainCount_[j] : 0.0;
    return j == 2 ? Signal::Stop : j == 1 ? Signal::Start288 : Signal::Start576;
  }
  return Signal::None;
}

}  // namespace tarnwell

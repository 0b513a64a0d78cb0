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

// The sender's black and white, and how far beyond where a tuning puts
// them its carrier may seem to go (noise, the edges of a pulse): half the
// 150 Hz between the two nearest signals, so that one reading stays.
constexpr double kBlackHz = 1500.0;
constexpr double kWhiteHz = 2300.0;
constexpr double kCarrierMarginHz = 75.0;
// The widest mistuning a tone is read at once the carrier tells it.
constexpr double kWidestHz = 350.0;
constexpr double kLowestCarrierHz = kBlackHz - kWidestHz - kCarrierMarginHz;
constexpr double kHighestCarrierHz = kWhiteHz + kWidestHz + kCarrierMarginHz;
constexpr double kCarrierBinHz = 10.0;
// Blocks of 4.8 ms, 21 to a buffer: short enough for a phasing pulse to
// fill some, and for the frequency to stay put within one, so that a
// carrier's envelope holds even where a two-path channel notches it.
constexpr int kCarrierBlock = 35;
// A carrier's envelope wavers by less than this within its blocks (the
// middle one of a buffer); noise's by half its mean.
constexpr double kEnvelopeWaver = 0.4;
// A buffer of carrier keeps most of its levels where a sender can be.
constexpr double kInsideShare = 0.9;
// A block holds still when its level stays within this.
constexpr double kSteadyHz = 60.0;
// Share of the blocks (and at least so many) beyond a tuning's black or
// white that rules it out: a phasing pulse fills some 4% of a line. Share
// of the steady ones at its black or white that vouches for it.
constexpr double kRuleOutShare = 0.01;
constexpr double kRuleOutBlocks = 3.0;
constexpr double kVouchShare = 0.05;
constexpr double kMinCarrierBlocks = 100.0;  // half a second
// Per buffer of carrier: the last minute weighs most.
constexpr double kCarrierDecay = 0.9983;
// A pause of a second ends a carrier (the next may be another sender, or
// the receiver retuned) and a plain tone's run.
constexpr int kPauseBuffers = 10;
// A plain tone lasts when this many buffers in a row carried it, each
// within kSameToneHz of their mean.
constexpr int kLastingToneBuffers = 10;
constexpr double kSameToneHz = 20.0;
constexpr int kMostBuffersCounted = 1 << 20;

double HzOfLevel(double level) { return 1900.0 + (level - RobustFrontEnd::kCentreLevel) / kLevelPerHz; }

}  // namespace

void CarrierTuning::Reset() {
  went_ = Spread{};
  held_ = Spread{};
  buffers_ = 0;
  gap_ = 0;
}

void CarrierTuning::Spread::Add(double hz) {
  const int bin = static_cast<int>((hz - kLowestCarrierHz) / kCarrierBinHz);
  if (bin < 0 || bin >= kBins) return;
  Weight[bin] += 1.0;
  Total += 1.0;
}

void CarrierTuning::Spread::Fade() {
  for (double& w : Weight) w *= kCarrierDecay;
  Total *= kCarrierDecay;
}

void CarrierTuning::Process(const SampleRing& levels, const SampleRing& amplitude, int count, bool heard,
                            bool tone) {
  if (tone) return;
  constexpr int kMostBlocks = RobustFrontEnd::kBufferOutputs / kCarrierBlock;
  double waver[kMostBlocks];
  double wentHz[kMostBlocks];
  double heldHz[kMostBlocks];
  int blocks = 0;
  int held = 0;
  int inside = 0;
  const std::int64_t first = levels.End() - count;
  for (int b = 0; b + kCarrierBlock <= count && blocks < kMostBlocks; b += kCarrierBlock) {
    float block[kCarrierBlock];
    double sum = 0.0, a1 = 0.0, a2 = 0.0;
    for (int n = 0; n < kCarrierBlock; ++n) {
      block[n] = levels.At(first + b + n);
      const double hz = HzOfLevel(block[n]);
      inside += hz >= kLowestCarrierHz && hz <= kHighestCarrierHz;
      sum += block[n];
      const double a = amplitude.At(first + b + n);
      a1 += a;
      a2 += a * a;
    }
    const double mean = a1 / kCarrierBlock;
    waver[blocks] = mean > 0.0 ? std::sqrt(std::max(0.0, a2 / kCarrierBlock - mean * mean)) / mean : 1.0;
    const auto [low, high] = std::minmax_element(block, block + kCarrierBlock);
    if ((*high - *low) / kLevelPerHz <= kSteadyHz) heldHz[held++] = HzOfLevel(sum / kCarrierBlock);
    std::nth_element(block, block + kCarrierBlock / 2, block + kCarrierBlock);
    // Where noise swamped the carrier its envelope wavers: that block tells nothing.
    wentHz[blocks] = waver[blocks] <= kEnvelopeWaver ? HzOfLevel(block[kCarrierBlock / 2]) : 0.0;
    ++blocks;
  }
  std::nth_element(waver, waver + blocks / 2, waver + blocks);
  if (!heard || blocks == 0 || waver[blocks / 2] > kEnvelopeWaver || inside < kInsideShare * count) {
    if (++gap_ > kPauseBuffers) Reset();
    return;
  }
  gap_ = 0;
  buffers_ = std::min(buffers_ + 1, kMostBuffersCounted);
  went_.Fade();
  held_.Fade();
  for (int i = 0; i < blocks; ++i) {
    if (wentHz[i] > 0.0) went_.Add(wentHz[i]);
  }
  for (int i = 0; i < held; ++i) held_.Add(heldHz[i]);
}

bool CarrierTuning::RulesOut(double offsetHz) const {
  if (went_.Total < kMinCarrierBlocks) return false;
  const double darkest = kBlackHz + offsetHz - kCarrierMarginHz;
  const double brightest = kWhiteHz + offsetHz + kCarrierMarginHz;
  double beyond = 0.0;
  for (int j = 0; j < kBins; ++j) {
    const double low = kLowestCarrierHz + j * kCarrierBinHz;
    if (low + kCarrierBinHz <= darkest || low >= brightest) beyond += went_.Weight[j];
  }
  return beyond > std::max(kRuleOutShare * went_.Total, kRuleOutBlocks);
}

bool CarrierTuning::VouchesFor(double offsetHz) const {
  if (held_.Total < kMinCarrierBlocks) return false;
  double at = 0.0;
  for (int j = 0; j < kBins; ++j) {
    const double middle = kLowestCarrierHz + (j + 0.5) * kCarrierBinHz;
    const bool black = std::fabs(middle - kBlackHz - offsetHz) <= kCarrierMarginHz;
    const bool white = std::fabs(middle - kWhiteHz - offsetHz) <= kCarrierMarginHz;
    if (black || white) at += held_.Weight[j];
  }
  return at >= kVouchShare * held_.Total;
}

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
  carrier_.Reset();
  toneSum_ = 0.0;
  toneCount_ = 0;
  lastToneHz_ = 0.0;
  buffersSinceTone_ = kMostBuffersCounted;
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

RobustToneDetector::Signal RobustToneDetector::StartTheCarrierAllows(double toneHz, double& offsetHz) const {
  int allowed = 0;
  int kind = 0;
  for (int j = 0; j < kKinds; ++j) {
    const double offset = toneHz - kToneHz[j];
    if (std::fabs(offset) > kWidestHz || carrier_.RulesOut(offset)) continue;
    ++allowed;
    kind = j;
  }
  if (allowed != 1 || kind == 2) return Signal::None;
  offsetHz = toneHz - kToneHz[kind];
  return kind == 1 ? Signal::Start288 : Signal::Start576;
}

void RobustToneDetector::FollowTone() {
  if (!plain_.Heard()) {
    buffersSinceTone_ = std::min(buffersSinceTone_ + 1, kMostBuffersCounted);
    return;
  }
  const double f = plain_.FrequencyHz();
  // Another tone, or one after a pause, begins a run of its own.
  if (toneCount_ == 0 || buffersSinceTone_ > kPauseBuffers || std::fabs(f - toneSum_ / toneCount_) > kSameToneHz) {
    toneSum_ = 0.0;
    toneCount_ = 0;
  }
  toneSum_ += f;
  ++toneCount_;
  buffersSinceTone_ = 0;
  if (toneCount_ >= kLastingToneBuffers) lastToneHz_ = toneSum_ / toneCount_;
}

bool RobustToneDetector::Plausible(int kind, double offsetHz) const {
  if (carrier_.RulesOut(offsetHz)) return false;
  // A start straight out of a carrier (picture lines, the black after a
  // stop) at a tuning the carrier does not show is that transmission's
  // stop, heard far off.
  return kind == 2 || !carrier_.Present() || carrier_.VouchesFor(offsetHz);
}

void RobustToneDetector::ClassifyPlain(bool sweeping) {
  for (bool& h : plainHeard_) h = false;
  if (!plain_.Heard()) return;
  const double f = plain_.FrequencyHz();
  if (offsetKnown_) {
    bool any = false;
    for (int j = 0; j < kKinds; ++j) {
      plainHeard_[j] = std::fabs(f - kToneHz[j] - offsetHz_) <= kKnownReachHz && Plausible(j, f - kToneHz[j]);
      any = any || plainHeard_[j];
    }
    if (any) return;  // else the receiver was tuned anew: judged as if nothing were known
  }
  for (int j = 0; j < kKinds; ++j) {
    plainHeard_[j] = std::fabs(f - kToneHz[j]) <= kUnknownReachHz && Plausible(j, f - kToneHz[j]);
  }
  // 345..405 Hz is a start tuned high or a stop tuned low: a picture under
  // way waits for its stop, a receiver at rest for a start.
  if (plainHeard_[0] && plainHeard_[2]) plainHeard_[sweeping ? 0 : 2] = false;
}

RobustToneDetector::Signal RobustToneDetector::Process(ReceiverState& s, const std::int16_t* samples,
                                                       const SampleRing& levels, const SampleRing& amplitude,
                                                       int count, int toneDetectTime) {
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
  double energy = 0.0;
  for (int n = 0; n < kBufferSamples; ++n) energy += static_cast<double>(samples[n]) * samples[n];
  carrier_.Process(levels, amplitude, count, energy >= PlainToneDetector::kMinMeanSquare * kBufferSamples,
                   plain_.TonalBlocks() >= 2);
  FollowTone();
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/DriftTracker.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

namespace {

// Lags either side a peak is set against (see Estimate).
constexpr int kBackground = 4;
// How far beyond its leeway the coarse measure may move the fine search.
constexpr double kCoarseExtraPpm = 250.0;
// The fine peak is looked for this near the coarse measure.
constexpr double kNearCoarsePpm = 80.0;
// The lags and parts of the line agree when their drifts lie this close; a
// second peak this high beside the chosen one makes the measure ambiguous.
constexpr double kAgreePpm = 15.0;
constexpr double kSegmentAgreePpm = 25.0;
constexpr double kRivalShare = 0.85;
constexpr int kRivalReach = 20;
// A part of the line shows a peak of its own when it stands out this far;
// it supports a drift that it shows at least this share as high.
constexpr double kSegmentClarity = 0.5;
constexpr double kSegmentSupport = 0.5;
// The finest a peak is placed, in bins of the fine comparison.
constexpr double kResolutionBins = 0.05;

// Sum of a[b] * b[b]: eight running sums, so that the loop runs in vector lanes.
float Dot(const float* a, const float* b, int count) {
  float lanes[8] = {};
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    for (int k = 0; k < 8; ++k) lanes[k] += a[i + k] * b[i + k];
  }
  float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
  for (; i < count; ++i) sum += a[i] * b[i];
  return sum;
}

// The curve less its local mean (see Estimate), between first and last.
void Sharpen(const double* curve, int first, int last, double* sharp) {
  for (int i = first; i <= last; ++i) {
    double sum = 0.0;
    for (int k = i - kBackground; k <= i + kBackground; ++k) sum += k == i ? 0.0 : curve[k];
    sharp[i] = curve[i] - sum / (2 * kBackground);
  }
}

// Index of the highest value of sharp[first..last].
int Highest(const double* sharp, int first, int last) {
  int best = first;
  for (int i = first + 1; i <= last; ++i) {
    if (sharp[i] > sharp[best]) best = i;
  }
  return best;
}

// The lag of the peak at `best` relative to `zero`, to a fraction: a
// parabola through it and its neighbours.
double Refined(const double* sharp, int best, int zero) {
  double lag = best - zero;
  const double a = sharp[best - 1], b = sharp[best], c = sharp[best + 1];
  const double bend = a - 2 * b + c;
  if (bend < 0) lag += std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
  return lag;
}

// Lag of the highest value of `curve` (count values, centre at `centre`),
// to a fraction where it has neighbours on both sides.
double PeakLag(const double* curve, int count, int centre) {
  const int best = Highest(curve, 0, count - 1);
  return best > 0 && best < count - 1 ? Refined(curve, best, centre) : best - centre;
}

// How far the peak at `best` stands out over the mean of the rest (0..1).
double ClarityOf(const double* sharp, int first, int last, int best) {
  double mean = 0.0;
  for (int i = first; i <= last; ++i) mean += std::fabs(sharp[i]);
  mean /= std::max(1, last - first + 1);
  return sharp[best] > 0.0 ? std::clamp(1.0 - mean / sharp[best], 0.0, 1.0) : 0.0;
}

}  // namespace

DriftTracker::DriftTracker() : history_(static_cast<std::size_t>(kLag + 1) * kBins, 0.0f) {}

void DriftTracker::Start(double anchor, double period, double leewayPpm, bool followCoarse) {
  running_ = true;
  followCoarse_ = followCoarse;
  anchor_ = anchor;
  reference_ = period;
  // A lag of one bin over kLag lines is a period off by 1 / (kLag kBins).
  // The lags compared reach beyond the leeway, where the coarse measure may
  // move the fine one's search.
  leewayBins_ = leewayPpm * 1e-6 * kLag * kBins;
  centreBins_ = 0.0;
  const double extra = followCoarse ? kCoarseExtraPpm * 1e-6 * kLag * kBins : kBackground;
  const int reach = static_cast<int>(std::ceil(leewayBins_ + extra)) + kBackground;
  lowest_ = kReach - std::min(reach, kReach);
  highest_ = kReach + std::min(reach, kReach);
  period_ = period;
  taken_ = 0;
  std::fill(std::begin(sum_), std::end(sum_), 0.0);
  for (auto& segment : segmentSum_) std::fill(std::begin(segment), std::end(segment), 0.0);
  std::fill(std::begin(midSum_), std::end(midSum_), 0.0);
  std::fill(std::begin(shortSum_), std::end(shortSum_), 0.0);
  pairs_ = 0;
  midPairs_ = 0;
  shortPairs_ = 0;
  estimated_ = false;
  consistent_ = false;
  uncertaintyPpm_ = 0.0;
  clarity_ = 0.0;
}

void DriftTracker::Process(const SampleRing& levels) {
  if (!running_) return;
  constexpr int kSegmentBins = kBins / kSegments;
  for (;;) {
    const double start = anchor_ + static_cast<double>(taken_) * reference_;
    if (static_cast<double>(levels.End()) < start + reference_ + 2.0) return;
    if (start < static_cast<double>(levels.End() - SampleRing::kSize) + 2.0) {
      // Fell out of the ring (audio lost): this line is skipped.
      ++taken_;
      continue;
    }
    // The line reduced to bins.
    float* row = history_.data() + static_cast<std::size_t>(taken_ % (kLag + 1)) * kBins;
    const double step = reference_ / kBins;
    auto sample = static_cast<std::int64_t>(std::ceil(start));
    float bins[kBins];
    for (int b = 0; b < kBins; ++b) {
      const double end = start + step * (b + 1);
      double sum = 0.0;
      int count = 0;
      for (; static_cast<double>(sample) < end; ++sample, ++count) sum += levels.At(sample);
      bins[b] = count > 0 ? static_cast<float>(sum / count) : (b > 0 ? bins[b - 1] : 0.0f);
    }
    // Each line less its mean: differences of neighbours would weigh
    // sharp edges more, but noise of a faded line still more.
    double mean = 0.0;
    for (int b = 0; b < kBins; ++b) mean += bins[b];
    mean /= kBins;
    for (int b = 0; b < kBins; ++b) row[b] = static_cast<float>(bins[b] - mean);

    // The newer line, wrapped round, so that every lag reads straight on.
    float wrapped[kBins + 2 * kReach];
    for (int i = 0; i < kBins + 2 * kReach; ++i) wrapped[i] = row[(i - kReach + kBins) % kBins];
    auto before = [&](int lag) {
      return history_.data() + static_cast<std::size_t>((taken_ - lag) % (kLag + 1)) * kBins;
    };
    if (taken_ >= kShortLag) {
      const float* older = before(kShortLag);
      for (int i = 0; i <= 2 * kShortReach; ++i) shortSum_[i] += Dot(wrapped + kReach - kShortReach + i, older, kBins);
      ++shortPairs_;
    }
    if (taken_ >= kMidLag) {
      const float* older = before(kMidLag);
      for (int i = lowest_; i <= highest_; ++i) midSum_[i] += Dot(wrapped + i, older, kBins);
      ++midPairs_;
    }
    if (taken_ < kLag && shortPairs_ >= kMinShortPairs) Estimate();
    if (taken_ >= kLag) {
      const float* older = before(kLag);
      for (int i = lowest_; i <= highest_; ++i) {
        double whole = 0.0;
        for (int s = 0; s < kSegments; ++s) {
          const float c = Dot(wrapped + i + s * kSegmentBins, older + s * kSegmentBins, kSegmentBins);
          segmentSum_[s][i] += c;
          whole += c;
        }
        sum_[i] += whole;
      }
      ++pairs_;
      Estimate();
    }
    ++taken_;
  }
}

void DriftTracker::Estimate() {
  // The coarse measure, once it has seen enough, says where the fine peak is
  // looked for.
  if (shortPairs_ >= kMinShortPairs) {
    const double limit = highest_ - kReach - kBackground;
    const double coarse =
        std::clamp(PeakLag(shortSum_, 2 * kShortReach + 1, kShortReach) * kLag / kShortLag, -limit, limit);
    if (followCoarse_) {
      centreBins_ = coarse;
      leewayBins_ = kNearCoarsePpm * 1e-6 * kLag * kBins;
    }
    // Until enough lines kLag apart have been compared, the coarse measure
    // stands in (a picture without phasing lines would drift meanwhile); it
    // is never consistent on its own.
    if (pairs_ < kMinPairs) {
      period_ = reference_ * (1.0 + coarse / (static_cast<double>(kLag) * kBins));
      estimated_ = true;
      consistent_ = false;
      return;
    }
  }
  // Slanted content (curves, lines radiating from a pole) spreads over many
  // lags; upright edges, which stay where they are line after line, make a
  // narrow peak. The curve less its own local mean keeps the narrow one.
  const int first = std::max(lowest_ + kBackground, static_cast<int>(std::floor(kReach + centreBins_ - leewayBins_)));
  const int last = std::min(highest_ - kBackground, static_cast<int>(std::ceil(kReach + centreBins_ + leewayBins_)));
  double sharp[2 * kReach + 1] = {};
  Sharpen(sum_, first, last, sharp);
  // Of several peaks, the one nearest where the coarse measure expects it
  // is favoured; around a period that better sources gave, the highest.
  const double spread = followCoarse_ ? std::max(1.0, leewayBins_ / 3.0) : 1e9;
  int best = first;
  double bestScore = -1e300;
  for (int i = first; i <= last; ++i) {
    const double d = (i - kReach - centreBins_) / spread;
    const double score = sharp[i] * std::exp(-0.5 * d * d);
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  clarity_ = ClarityOf(sharp, first, last, best);
  // A peak at the edge of where it is looked for is no measurement.
  if (pairs_ < kMinPairs || last - first < 2 || best <= first || best >= last || sharp[best] <= 0.0) {
    estimated_ = false;
    consistent_ = false;
    return;
  }
  const double lag = Refined(sharp, best, kReach);
  period_ = reference_ * (1.0 + lag / (static_cast<double>(kLag) * kBins));
  estimated_ = true;
  // Consistency is judged on the highest peak of all, wherever the coarse
  // measure expected it; when it holds, that peak is the measure.
  const int wideFirst = std::max(first, kReach - static_cast<int>(std::ceil(leewayBins_)) - (followCoarse_ ? kReach : 0));
  const int wideLast = std::min(last, kReach + static_cast<int>(std::ceil(leewayBins_)) + (followCoarse_ ? kReach : 0));
  const int scanFirst = followCoarse_ ? lowest_ + kBackground : wideFirst;
  const int scanLast = followCoarse_ ? highest_ - kBackground : wideLast;
  double wide[2 * kReach + 1] = {};
  Sharpen(sum_, scanFirst, scanLast, wide);
  const int top = Highest(wide, scanFirst + 1, scanLast - 1);
  const double topLag = wide[top] > 0.0 ? Refined(wide, top, kReach) : lag;
  CheckConsistency(scanFirst, scanLast, topLag);
  if (consistent_) period_ = reference_ * (1.0 + topLag / (static_cast<double>(kLag) * kBins));
}

void DriftTracker::CheckConsistency(int first, int last, double fineLag) {
  constexpr double kPpmPerBin = 1e6 / (static_cast<double>(kLag) * kBins);
  consistent_ = false;
  double worst = kResolutionBins * kPpmPerBin;
  // Nothing near rivals the chosen peak: repeating content (hatching,
  // lattices) shows several, as far apart as its lines.
  double sharp[2 * kReach + 1] = {};
  Sharpen(sum_, first, last, sharp);
  const int best = kReach + static_cast<int>(std::lround(fineLag));
  if (best <= first || best >= last) return;
  for (int i = std::max(first + 2, best - kRivalReach); i <= std::min(last - 2, best + kRivalReach); ++i) {
    const bool localPeak = sharp[i] >= sharp[i - 1] && sharp[i] >= sharp[i + 1];
    if (localPeak && std::abs(i - best) > 2 && sharp[i] > kRivalShare * sharp[best]) return;
  }
  // The lines half as far apart show half the drift.
  if (midPairs_ >= kMinPairs) {
    // Looked for near half the fine drift: within the agreement and a bin.
    double mid[2 * kReach + 1] = {};
    const double expected = kReach + fineLag * kMidLag / kLag;
    const double reach = kAgreePpm / (kPpmPerBin * kLag / kMidLag) + 1.0;
    const int midFirst = std::max(first, static_cast<int>(std::floor(expected - reach)));
    const int midLast = std::min(last, static_cast<int>(std::ceil(expected + reach)));
    if (midLast - midFirst < 2) return;
    Sharpen(midSum_, midFirst, midLast, mid);
    const int midBest = Highest(mid, midFirst + 1, midLast - 1);
    if (mid[midBest] <= 0.0 || mid[midBest] < mid[midFirst] || mid[midBest] < mid[midLast]) return;
    const double midLag = Refined(mid, midBest, kReach) * kLag / kMidLag;
    const double off = std::fabs(midLag - fineLag) * kPpmPerBin;
    if (off > kAgreePpm) return;
    worst = std::max(worst, off);
  }
  // Most parts of the line that show peaks show one at the same drift, if
  // not their highest: a slanted front or a hatched area sits in one part,
  // beside upright edges that move with the clock.
  int agreeing = 0;
  const double segmentReach = kSegmentAgreePpm / kPpmPerBin;
  for (int s = 0; s < kSegments; ++s) {
    double part[2 * kReach + 1] = {};
    Sharpen(segmentSum_[s], first, last, part);
    const int partBest = Highest(part, first + 1, last - 1);
    if (ClarityOf(part, first, last, partBest) < kSegmentClarity) continue;
    const int nearFirst = std::max(first + 1, static_cast<int>(std::floor(kReach + fineLag - segmentReach)));
    const int nearLast = std::min(last - 1, static_cast<int>(std::ceil(kReach + fineLag + segmentReach)));
    const int near = nearLast >= nearFirst ? Highest(part, nearFirst, nearLast) : partBest;
    const bool peak = near > first && near < last && part[near] >= part[near - 1] && part[near] >= part[near + 1];
    if (!peak || part[near] < kSegmentSupport * part[partBest]) continue;
    worst = std::max(worst, std::fabs(Refined(part, near, kReach) - fineLag) * kPpmPerBin);
    ++agreeing;
  }
  if (agreeing < 2) return;
  consistent_ = true;
  uncertaintyPpm_ = worst;
}

}  // namespace tarnwell

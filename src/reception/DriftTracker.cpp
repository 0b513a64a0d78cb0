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

// Lag of the highest value of `curve` (count values, centre at `centre`),
// to a fraction: a parabola through it and its neighbours.
double PeakLag(const double* curve, int count, int centre) {
  int best = 0;
  for (int i = 1; i < count; ++i) {
    if (curve[i] > curve[best]) best = i;
  }
  double lag = best - centre;
  if (best > 0 && best < count - 1) {
    const double a = curve[best - 1], b = curve[best], c = curve[best + 1];
    const double bend = a - 2 * b + c;
    if (bend < 0) lag += std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
  }
  return lag;
}

}  // namespace

DriftTracker::DriftTracker() : history_(static_cast<std::size_t>(kLag + 1) * kBins, 0.0f) {}

void DriftTracker::Start(double anchor, double period, double leewayPpm) {
  running_ = true;
  anchor_ = anchor;
  reference_ = period;
  // A lag of one bin over kLag lines is a period off by 1 / (kLag kBins).
  // The lags compared reach beyond the leeway, where the coarse measure may
  // move the fine one's search.
  leewayBins_ = leewayPpm * 1e-6 * kLag * kBins;
  centreBins_ = 0.0;
  const int reach = static_cast<int>(std::ceil(leewayBins_ + kCoarseExtraPpm * 1e-6 * kLag * kBins)) + kBackground;
  lowest_ = kReach - std::min(reach, kReach);
  highest_ = kReach + std::min(reach, kReach);
  period_ = period;
  taken_ = 0;
  std::fill(std::begin(sum_), std::end(sum_), 0.0);
  std::fill(std::begin(shortSum_), std::end(shortSum_), 0.0);
  pairs_ = 0;
  shortPairs_ = 0;
  estimated_ = false;
  clarity_ = 0.0;
}

void DriftTracker::Process(const SampleRing& levels) {
  if (!running_) return;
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
    double edge = start;
    auto sample = static_cast<std::int64_t>(std::ceil(edge));
    float bins[kBins];
    for (int b = 0; b < kBins; ++b) {
      const double end = start + step * (b + 1);
      double sum = 0.0;
      int count = 0;
      for (; static_cast<double>(sample) < end; ++sample, ++count) sum += levels.At(sample);
      bins[b] = count > 0 ? static_cast<float>(sum / count) : (b > 0 ? bins[b - 1] : 0.0f);
      edge = end;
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
    if (taken_ >= kShortLag) {
      const float* before = history_.data() + static_cast<std::size_t>((taken_ - kShortLag) % (kLag + 1)) * kBins;
      for (int i = 0; i <= 2 * kShortReach; ++i) {
        const float* shifted = wrapped + kReach - kShortReach + i;
        float c = 0.0f;
        for (int b = 0; b < kBins; ++b) c += shifted[b] * before[b];
        shortSum_[i] += c;
      }
      ++shortPairs_;
    }
    if (taken_ < kLag && shortPairs_ >= kMinShortPairs) Estimate();
    if (taken_ >= kLag) {
      const float* before = history_.data() + static_cast<std::size_t>((taken_ - kLag) % (kLag + 1)) * kBins;
      for (int i = lowest_; i <= highest_; ++i) {
        const float* shifted = wrapped + i;
        float c = 0.0f;
        for (int b = 0; b < kBins; ++b) c += shifted[b] * before[b];
        sum_[i] += c;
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
    const double coarse = PeakLag(shortSum_, 2 * kShortReach + 1, kShortReach) * kLag / kShortLag;
    const double limit = highest_ - kReach - kBackground;
    centreBins_ = std::clamp(coarse, -limit, limit);
    leewayBins_ = kNearCoarsePpm * 1e-6 * kLag * kBins;
    // Until enough lines kLag apart have been compared, the coarse measure
    // stands in (a picture without phasing lines would drift meanwhile).
    if (pairs_ < kMinPairs) {
      period_ = reference_ * (1.0 + centreBins_ / (static_cast<double>(kLag) * kBins));
      estimated_ = true;
      return;
    }
  }
  // Slanted content (curves, lines radiating from a pole) spreads over many
  // lags; upright edges, which stay where they are line after line, make a
  // narrow peak. The curve less its own local mean keeps the narrow one.
  const int first = std::max(lowest_ + kBackground, static_cast<int>(std::floor(kReach + centreBins_ - leewayBins_)));
  const int last = std::min(highest_ - kBackground, static_cast<int>(std::ceil(kReach + centreBins_ + leewayBins_)));
  double sharp[2 * kReach + 1] = {};
  for (int i = first; i <= last; ++i) {
    double sum = 0.0;
    for (int k = i - kBackground; k <= i + kBackground; ++k) sum += k == i ? 0.0 : sum_[k];
    sharp[i] = sum_[i] - sum / (2 * kBackground);
  }
  // Of several peaks, the one nearest where it is expected is favoured.
  const double spread = std::max(1.0, leewayBins_ / 3.0);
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
  double mean = 0.0;
  for (int i = first; i <= last; ++i) mean += std::fabs(sharp[i]);
  mean /= std::max(1, last - first + 1);
  clarity_ = sharp[best] > 0.0 ? std::clamp(1.0 - mean / sharp[best], 0.0, 1.0) : 0.0;
  // A peak at the edge of where it is looked for is no measurement.
  if (pairs_ < kMinPairs || last - first < 2 || best <= first || best >= last || sharp[best] <= 0.0) {
    estimated_ = false;
    return;
  }
  const double a = sharp[best - 1], b = sharp[best], c = sharp[best + 1];
  double lag = best - kReach;
  const double bend = a - 2 * b + c;
  if (bend < 0) lag += std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
  period_ = reference_ * (1.0 + lag / (static_cast<double>(kLag) * kBins));
  estimated_ = true;
}

}  // namespace tarnwell

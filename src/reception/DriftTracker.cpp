// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/DriftTracker.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

namespace {

// Lags either side a peak is set against (see Estimate).
constexpr int kBackground = 4;

}  // namespace

DriftTracker::DriftTracker() : history_(static_cast<std::size_t>(kLag + 1) * kBins, 0.0f) {}

void DriftTracker::Start(double anchor, double period, double leewayPpm) {
  running_ = true;
  anchor_ = anchor;
  reference_ = period;
  // A lag of one bin over kLag lines is a period off by 1 / (kLag kBins).
  const int reach = static_cast<int>(std::ceil(leewayPpm * 1e-6 * kLag * kBins));
  lowest_ = kReach - std::min(reach, kReach);
  highest_ = kReach + std::min(reach, kReach);
  period_ = period;
  taken_ = 0;
  std::fill(std::begin(sum_), std::end(sum_), 0.0);
  pairs_ = 0;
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

    if (taken_ >= kLag) {
      const float* before = history_.data() + static_cast<std::size_t>((taken_ - kLag) % (kLag + 1)) * kBins;
      // The newer line, wrapped round, so that every lag reads straight on.
      float wrapped[kBins + 2 * kReach];
      for (int i = 0; i < kBins + 2 * kReach; ++i) wrapped[i] = row[(i - kReach + kBins) % kBins];
      // Only the lags where the peak is looked for, and those it is set against.
      for (int i = std::max(0, lowest_ - kBackground); i <= std::min(2 * kReach, highest_ + kBackground); ++i) {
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
  // Slanted content (curves, lines radiating from a pole) spreads over many
  // lags; upright edges, which stay where they are line after line, make a
  // narrow peak. The curve less its own local mean keeps the narrow one.
  double sharp[2 * kReach + 1] = {};
  for (int i = lowest_; i <= highest_; ++i) {
    double sum = 0.0;
    int count = 0;
    for (int k = std::max(0, i - kBackground); k <= std::min(2 * kReach, i + kBackground); ++k) {
      if (k == i) continue;
      sum += sum_[k];
      ++count;
    }
    sharp[i] = sum_[i] - (count > 0 ? sum / count : 0.0);
  }
  // Of several peaks (a grid of lines repeats), the one nearest the period
  // the grid started from is favoured: that one is known within the leeway.
  const double spread = std::max(1.0, (highest_ - lowest_) / 6.0);
  int best = lowest_;
  double bestScore = -1e300;
  for (int i = lowest_; i <= highest_; ++i) {
    const double d = (i - kReach) / spread;
    const double score = sharp[i] * std::exp(-0.5 * d * d);
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  double mean = 0.0;
  for (int i = lowest_; i <= highest_; ++i) mean += std::fabs(sharp[i]);
  mean /= highest_ - lowest_ + 1;
  clarity_ = sharp[best] > 0.0 ? std::clamp(1.0 - mean / sharp[best], 0.0, 1.0) : 0.0;
  // A peak at the edge of where it is looked for is no measurement.
  if (pairs_ < kMinPairs || best <= lowest_ || best >= highest_ || sharp[best] <= 0.0) {
    estimated_ = false;
    return;
  }
  const double a = sharp[best - 1], b = sharp[best], c = sharp[best + 1];
  double lag = best - kReach;
  const double curve = a - 2 * b + c;
  if (curve < 0) lag += std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
  period_ = reference_ * (1.0 + lag / (static_cast<double>(kLag) * kBins));
  estimated_ = true;
}

}  // namespace tarnwell

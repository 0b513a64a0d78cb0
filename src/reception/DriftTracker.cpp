// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/DriftTracker.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

DriftTracker::DriftTracker() : history_(static_cast<std::size_t>(kLag + 1) * kBins, 0.0f) {}

void DriftTracker::Start(double anchor, double period) {
  running_ = true;
  anchor_ = anchor;
  reference_ = period;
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
    // The line reduced to bins, then its edges: differences of neighbours.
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
    for (int b = 0; b < kBins; ++b) row[b] = bins[(b + 1) % kBins] - bins[b];

    if (taken_ >= kLag) {
      const float* before = history_.data() + static_cast<std::size_t>((taken_ - kLag) % (kLag + 1)) * kBins;
      for (int lag = -kReach; lag <= kReach; ++lag) {
        double c = 0.0;
        for (int b = 0; b < kBins; ++b) c += static_cast<double>(row[(b + lag + kBins) % kBins]) * before[b];
        sum_[lag + kReach] += c;
      }
      ++pairs_;
      Estimate();
    }
    ++taken_;
  }
}

void DriftTracker::Estimate() {
  int best = 0;
  for (int i = 1; i < 2 * kReach + 1; ++i) {
    if (sum_[i] > sum_[best]) best = i;
  }
  double mean = 0.0;
  for (double v : sum_) mean += std::fabs(v);
  mean /= 2 * kReach + 1;
  clarity_ = sum_[best] > 0.0 ? std::clamp(1.0 - mean / sum_[best], 0.0, 1.0) : 0.0;
  // A peak at the edge of the reach is no measurement.
  if (pairs_ < kMinPairs || best == 0 || best == 2 * kReach || sum_[best] <= 0.0) {
    estimated_ = false;
    return;
  }
  const double a = sum_[best - 1], b = sum_[best], c = sum_[best + 1];
  const double curve = a - 2 * b + c;
  double lag = best - kReach;
  if (curve < 0) lag += 0.5 * (a - c) / curve;
  period_ = reference_ * (1.0 + lag / (static_cast<double>(kLag) * kBins));
  estimated_ = true;
}

}  // namespace tarnwell

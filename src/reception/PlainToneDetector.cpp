// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/PlainToneDetector.h"

#include <algorithm>
#include <cmath>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kToneHz[2] = {300.0, 450.0};
constexpr int kBlocks = 5;
constexpr int kBlockSamples = kBufferSamples / kBlocks;  // 441: 20 ms, bins 50 Hz apart
constexpr int kStride = 2;
constexpr int kUsed = (kBlockSamples + kStride - 1) / kStride;  // samples used per block

}  // namespace

PlainToneDetector::PlainToneDetector() {
  // Every other sample is enough for tones this low, and halves the work.
  for (int j = 0; j < 2; ++j) coefficient_[j] = 2.0 * std::cos(2.0 * kPi * kToneHz[j] * kStride / kSampleRateHz);
}

void PlainToneDetector::Process(const std::int16_t* samples) {
  lowestShare_[0] = lowestShare_[1] = 1.0;
  for (int b = 0; b < kBlocks; ++b) {
    const std::int16_t* x = samples + b * kBlockSamples;
    double energy = 0.0;
    double s1[2] = {0, 0}, s2[2] = {0, 0};
    for (int n = 0; n < kBlockSamples; n += kStride) {
      const double v = x[n];
      energy += v * v;
      for (int j = 0; j < 2; ++j) {
        const double s = v + coefficient_[j] * s1[j] - s2[j];
        s2[j] = s1[j];
        s1[j] = s;
      }
    }
    for (int j = 0; j < 2; ++j) {
      double share = 0.0;
      if (energy > kMinMeanSquare * kUsed) {
        // |X|^2 of the block at the tone; a pure tone of any level gives a share of 1.
        const double power = s1[j] * s1[j] + s2[j] * s2[j] - coefficient_[j] * s1[j] * s2[j];
        share = 2.0 * power / (static_cast<double>(kUsed) * energy);
      }
      lowestShare_[j] = std::min(lowestShare_[j], share);
    }
  }
  for (int j = 0; j < 2; ++j) heard_[j] = lowestShare_[j] > kMinShare;
}

}  // namespace tarnwell

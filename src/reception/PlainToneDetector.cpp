// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/PlainToneDetector.h"

#include <algorithm>
#include <cmath>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kBlocks = 5;
constexpr int kBlockSamples = kBufferSamples / kBlocks;  // 441: 20 ms
constexpr int kUsed = kBlockSamples / 2;                 // pairs averaged: 11025 Hz
constexpr double kRate = kSampleRateHz / 2.0;
constexpr double kAgreeHz = 20.0;

}  // namespace

PlainToneDetector::PlainToneDetector() {
  // Pairs of samples averaged are enough for tones this low, and halve the work.
  for (int j = 0; j < kBins; ++j) coefficient_[j] = 2.0 * std::cos(2.0 * kPi * (kLowestHz + kSpacingHz * j) / kRate);
}

void PlainToneDetector::Process(const std::int16_t* samples) {
  double frequencies[kBlocks];
  int tonal = 0;
  for (int b = 0; b < kBlocks; ++b) {
    const std::int16_t* x = samples + b * kBlockSamples;
    double energy = 0.0;
    double s1[kBins] = {}, s2[kBins] = {};
    for (int n = 0; n < kUsed; ++n) {
      const double v = 0.5 * (x[2 * n] + x[2 * n + 1]);
      energy += v * v;
      // All frequencies side by side: one vector step per sample.
      for (int j = 0; j < kBins; ++j) {
        const double s = v + coefficient_[j] * s1[j] - s2[j];
        s2[j] = s1[j];
        s1[j] = s;
      }
    }
    if (energy <= kMinMeanSquare * kUsed) continue;
    double power[kBins];
    int peak = 0;
    for (int j = 0; j < kBins; ++j) {
      power[j] = s1[j] * s1[j] + s2[j] * s2[j] - coefficient_[j] * s1[j] * s2[j];
      if (power[j] > power[peak]) peak = j;
    }
    // |X|^2 at the tone; a pure tone at one of the frequencies gives a share of 1.
    const double share = 2.0 * power[peak] / (static_cast<double>(kUsed) * energy);
    if (share < kMinShare) continue;
    // Between the bank's frequencies, which lie one block's reciprocal apart:
    // for a tone in a plain block the larger neighbour's share of the two
    // magnitudes is the fraction of the way to it.
    double offset = 0.0;
    const double m = std::sqrt(power[peak]);
    const double below = peak > 0 ? std::sqrt(power[peak - 1]) : 0.0;
    const double above = peak < kBins - 1 ? std::sqrt(power[peak + 1]) : 0.0;
    if (above >= below && above > 0.0) {
      offset = above / (m + above);
    } else if (below > 0.0) {
      offset = -below / (m + below);
    }
    frequencies[tonal++] = kLowestHz + kSpacingHz * (peak + offset);
  }
  tonalBlocks_ = tonal;
  heard_ = false;
  if (tonal < 3) return;
  // At most five: sorted by insertion.
  for (int i = 1; i < tonal; ++i) {
    for (int j = i; j > 0 && frequencies[j - 1] > frequencies[j]; --j) std::swap(frequencies[j - 1], frequencies[j]);
  }
  const double median = frequencies[tonal / 2];
  int agreeing = 0;
  double sum = 0.0;
  for (int i = 0; i < tonal; ++i) {
    if (std::fabs(frequencies[i] - median) <= kAgreeHz) {
      ++agreeing;
      sum += frequencies[i];
    }
  }
  heard_ = agreeing >= 3;
  frequencyHz_ = heard_ ? sum / agreeing : 0.0;
}

}  // namespace tarnwell

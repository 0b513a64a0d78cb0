// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "reception/Angle.h"

namespace tarnwell {

namespace {

constexpr double kPi = 3.141592653589793;

// Zeroth-order modified Bessel function, for the Kaiser window.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

namespace {

// Kaiser-windowed sinc low-pass at `cutoffHz`, about 50 dB, summing to 1.
void MakeLowPass(double cutoffHz, double (&taps)[RobustFrontEnd::kTaps]) {
  constexpr double kBeta = 4.6;
  constexpr int n = RobustFrontEnd::kTaps;
  const double fc = cutoffHz / kSampleRateHz;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double x = k - (n - 1) / 2.0;
    const double ideal = x == 0.0 ? 2 * fc : std::sin(2 * kPi * fc * x) / (kPi * x);
    const double r = 2.0 * k / (n - 1) - 1.0;
    taps[k] = ideal * BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
    sum += taps[k];
  }
  for (double& t : taps) t /= sum;
}

}  // namespace

RobustFrontEnd::RobustFrontEnd(double cutoffHz, bool productsOnly) : productsOnly_(productsOnly) {
  for (int n = 0; n < 441; ++n) {
    const double phase = -2 * kPi * 1900.0 * n / kSampleRateHz;
    mix_[n] = Pair{std::cos(phase), std::sin(phase)};
  }
  // The standard band passes the sub-carrier 1900 Hz +- 1.4 kHz once mixed
  // down (as wide as fine detail needs where noise is; more lets it in) and
  // stops from about 2.3 kHz: the mirror image at -3800 Hz and everything
  // that would fold onto the band at the lower rate.
  MakeLowPass(kStandardCutoffHz, standardTaps_);
  MakeLowPass(cutoffHz, ownTaps_);
  // Symmetric, so the same in either order; kept oldest input first.
  std::copy(std::begin(ownTaps_), std::end(ownTaps_), std::begin(taps_));
  Reset();
}

void RobustFrontEnd::BlendWithStandard(double share) {
  // In sixteenths: the taps change only when the share really does.
  const double quantised = std::round(std::clamp(share, 0.0, 1.0) * 16.0) / 16.0;
  if (quantised == standardShare_) return;
  standardShare_ = quantised;
  for (int k = 0; k < kTaps; ++k) taps_[k] = (1.0 - quantised) * ownTaps_[k] + quantised * standardTaps_[k];
}

void RobustFrontEnd::Reset() {
  for (Pair& h : history_) h = Pair{0.0, 0.0};
  lastRe_ = lastIm_ = 0.0;
  std::fill(std::begin(box1Re_), std::end(box1Re_), 0.0);
  std::fill(std::begin(box1Im_), std::end(box1Im_), 0.0);
  std::fill(std::begin(box2Re_), std::end(box2Re_), 0.0);
  std::fill(std::begin(box2Im_), std::end(box2Im_), 0.0);
  sum1Re_ = sum1Im_ = sum2Re_ = sum2Im_ = 0.0;
  boxAt_ = 0;
}

void RobustFrontEnd::Output(double re, double im, float* productRe, float* productIm, float* level,
                            float* amplitude, int n) {
  const double pr = re * lastRe_ + im * lastIm_;
  const double pi = im * lastRe_ - re * lastIm_;
  lastRe_ = re;
  lastIm_ = im;
  productRe[n] = static_cast<float>(pr);
  productIm[n] = static_cast<float>(pi);
  amplitude[n] = static_cast<float>(std::sqrt(re * re + im * im));
  // Two box sums in a row (a triangle of 7 samples), then the angle.
  const int at = boxAt_;
  sum1Re_ += pr - box1Re_[at];
  sum1Im_ += pi - box1Im_[at];
  box1Re_[at] = pr;
  box1Im_[at] = pi;
  sum2Re_ += sum1Re_ - box2Re_[at];
  sum2Im_ += sum1Im_ - box2Im_[at];
  box2Re_[at] = sum1Re_;
  box2Im_[at] = sum1Im_;
  boxAt_ = at + 1 == kBoxLength ? 0 : at + 1;
  level[n] = static_cast<float>(Level(FastAtan2(sum2Im_, sum2Re_)));
}

void RobustFrontEnd::Process(const std::int16_t* samples) {
  // Mixed down, behind the history the low-pass reaches back to.
  Pair x[kTaps + kBufferSamples];
  std::memcpy(x, history_, sizeof history_);
  int phase = static_cast<int>(raw_ % 441);
  for (int n = 0; n < kBufferSamples; ++n) {
    x[kTaps + n] = static_cast<double>(samples[n]) * mix_[phase];
    phase = phase == 440 ? 0 : phase + 1;
  }
  std::memcpy(history_, x + kBufferSamples, sizeof history_);

  // The outputs fall on raw samples numbered kDecimation - 1 modulo kDecimation.
  float productRe[kBufferOutputs + 1];
  float productIm[kBufferOutputs + 1];
  float level[kBufferOutputs + 1];
  float amplitude[kBufferOutputs + 1];
  int count = 0;
  const int first = static_cast<int>((kDecimation - 1 - raw_ % kDecimation + kDecimation) % kDecimation);
  for (int n = first; n < kBufferSamples; n += kDecimation) {
    // The kTaps inputs up to the newest, x[kTaps + n]; two sums side by side.
    const Pair* in = x + n + 1;
    Pair a = {0.0, 0.0}, b = {0.0, 0.0};
    int k = 0;
    for (; k + 1 < kTaps; k += 2) {
      a += taps_[k] * in[k];
      b += taps_[k + 1] * in[k + 1];
    }
    for (; k < kTaps; ++k) a += taps_[k] * in[k];
    const Pair sum = a + b;
    if (productsOnly_) {
      const double re = sum[0], im = sum[1];
      productRe[count] = static_cast<float>(re * lastRe_ + im * lastIm_);
      productIm[count++] = static_cast<float>(im * lastRe_ - re * lastIm_);
      lastRe_ = re;
      lastIm_ = im;
    } else {
      Output(sum[0], sum[1], productRe, productIm, level, amplitude, count++);
    }
  }
  raw_ += kBufferSamples;
  productRe_.Push(productRe, count);
  productIm_.Push(productIm, count);
  if (productsOnly_) {
    levels_.PushZeros(count);
    amplitude_.PushZeros(count);
  } else {
    levels_.Push(level, count);
    amplitude_.Push(amplitude, count);
  }
}

void RobustFrontEnd::Skip(std::int64_t count) {
  if (count <= 0) return;
  const std::int64_t outputs = (raw_ + count) / kDecimation - raw_ / kDecimation;
  raw_ += count;
  for (Pair& h : history_) h = Pair{0.0, 0.0};
  lastRe_ = lastIm_ = 0.0;
  levels_.PushZeros(outputs);
  productRe_.PushZeros(outputs);
  productIm_.PushZeros(outputs);
  amplitude_.PushZeros(outputs);
}

}  // namespace tarnwell

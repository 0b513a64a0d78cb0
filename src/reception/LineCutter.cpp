// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/LineCutter.h"

#include <algorithm>
#include <cmath>

#include "reception/Angle.h"

namespace tarnwell {

namespace {

// Picture low-pass per drum speed class (60, 90, 120 lpm and more): 1500 Hz
// at 120 lpm, about what the line store keeps of a line (every 8/3rd
// point), and in proportion below, where finer detail would only alias.
constexpr double kCutoffHz[] = {750.0, 1125.0, 1500.0};

int SpeedClass(int linesPerMinute) { return linesPerMinute <= 60 ? 0 : linesPerMinute < 120 ? 1 : 2; }
// Smoothing per unit of amplitude waver, robust samples; a
// clean carrier wavers by up to 0.03 where fine detail sends its side bands
// to the edge of the band, one at 20 dB SNR by 0.06, at 10 dB by 0.2, one
// through two fading paths by 0.3 to 0.45.
constexpr double kWaverOfDetail = 0.03;
constexpr double kBoxPerWaver = 24.0;
constexpr double kMaxBoxSamples = 7.0;
// Share of the newest line in the waver followed from line to line.
constexpr double kWaverFollow = 0.3;

// Centred running mean of `length` (odd) values, times `weight`, written to
// or added onto `out`. The first and last length / 2 values are never used.
template <typename T>
void BoxSmooth(const T* in, T* out, std::int64_t count, int length, double weight, bool add) {
  const int half = length / 2;
  const double scale = weight / length;
  T sum = in[0] - in[0];
  for (std::int64_t n = 0; n < count; ++n) {
    sum += in[n];
    if (n >= length) sum -= in[n - length];
    if (n < half) continue;
    T& o = out[n - half];
    o = add ? o + scale * sum : scale * sum;
  }
}

// Hamming-windowed sinc at `cutoffHz`, one set of taps per fraction of a
// sample, each summing to 1.
template <int Taps, int Phases>
void MakeTaps(double cutoffHz, double (&taps)[Phases + 1][Taps]) {
  constexpr double kPi = 3.141592653589793;
  constexpr int kCentre = Taps / 2;
  const double fc = cutoffHz / RobustFrontEnd::kRateHz;
  for (int p = 0; p <= Phases; ++p) {
    const double fraction = static_cast<double>(p) / Phases;
    double* h = taps[p];
    double sum = 0.0;
    for (int k = 0; k < Taps; ++k) {
      // Tap k weighs the sample k - kCentre after the point's whole sample.
      const double x = k - kCentre - fraction;
      const double ideal = x == 0.0 ? 2 * fc : std::sin(2 * kPi * fc * x) / (kPi * x);
      const double w = (x + kCentre + 1) / (Taps + 1);  // 0..1 across the span
      h[k] = ideal * (0.54 - 0.46 * std::cos(2 * kPi * w));
      sum += h[k];
    }
    for (int k = 0; k < Taps; ++k) h[k] /= sum;
  }
}

}  // namespace

double LineCutter::CutoffHz(int linesPerMinute) { return kCutoffHz[SpeedClass(linesPerMinute)]; }

LineCutter::LineCutter() {
  for (int c = 0; c < kSpeeds; ++c) MakeTaps<kTaps, kPhases>(kCutoffHz[c], taps_[c]);
  // Room for the longest line (60 lpm, a clock 1000 ppm slow) and the filters.
  const auto span = static_cast<std::size_t>(RobustFrontEnd::kRateHz * 1.002) + 4 * kTaps + 2 * kMaxBox;
  span_.assign(span, Pair{0.0, 0.0});
  smooth_.assign(span, Pair{0.0, 0.0});
}

void LineCutter::Cut(const RobustFrontEnd& front, double start, double period, int points, double pointOffset,
                     int linesPerMinute, double black, double scale, std::uint8_t* out, bool newLine) {
  const std::int64_t first = static_cast<std::int64_t>(std::floor(start)) - (kTaps + kMaxBox);
  Smooth(front, first, static_cast<std::int64_t>(period), newLine);
  Interpolate(taps_[SpeedClass(linesPerMinute)], first, start, period / points, points, pointOffset, black, scale,
              out);
}

void LineCutter::CutWithCutoff(const RobustFrontEnd& front, double start, double period, int points,
                               double pointOffset, double cutoffHz, double black, double scale, std::uint8_t* out) {
  if (cutoffHz != ownCutoffHz_) {
    MakeTaps<kTaps, kPhases>(cutoffHz, ownTaps_);
    ownCutoffHz_ = cutoffHz;
  }
  const std::int64_t first = static_cast<std::int64_t>(std::floor(start)) - (kTaps + kMaxBox);
  Smooth(front, first, static_cast<std::int64_t>(period), false);
  Interpolate(ownTaps_, first, start, period / points, points, pointOffset, black, scale, out);
}

void LineCutter::Smooth(const RobustFrontEnd& front, std::int64_t first, std::int64_t periodSamples, bool newLine) {
  const int margin = kTaps + kMaxBox;
  const std::int64_t count =
      std::min<std::int64_t>(static_cast<std::int64_t>(span_.size()), periodSamples + 2 * margin + 2);
  const SampleRing& re = front.ProductRe();
  const SampleRing& im = front.ProductIm();
  for (std::int64_t n = 0; n < count; ++n) span_[static_cast<std::size_t>(n)] = Pair{re.At(first + n), im.At(first + n)};
  if (newLine) {
    // How much the amplitude wavered, followed over the recent lines.
    const SampleRing& amplitude = front.Amplitude();
    double sum = 0.0, sumSquares = 0.0;
    for (std::int64_t n = 0; n < count; ++n) {
      const double a = amplitude.At(first + n);
      sum += a;
      sumSquares += a * a;
    }
    const double mean = sum / static_cast<double>(count);
    const double spread = std::sqrt(std::max(0.0, sumSquares / static_cast<double>(count) - mean * mean));
    const double waver = mean > 0.0 ? spread / mean : 0.0;
    waver_ = waver_ < 0.0 ? waver : waver_ + kWaverFollow * (waver - waver_);
    smoothing_ = std::clamp(1.0 + kBoxPerWaver * (waver_ - kWaverOfDetail), 1.0, kMaxBoxSamples);
  }

  // Box smoothing of the products: an odd length and the next, blended.
  int shortBox = static_cast<int>(smoothing_);
  if (shortBox % 2 == 0) --shortBox;
  const double blend = (smoothing_ - shortBox) / 2.0;
  BoxSmooth(span_.data(), smooth_.data(), count, shortBox, 1.0 - blend, false);
  if (blend > 0.0) BoxSmooth(span_.data(), smooth_.data(), count, shortBox + 2, blend, true);
}

void LineCutter::Interpolate(const double (*taps)[kTaps], std::int64_t first, double start, double step, int points,
                             double pointOffset, double black, double scale, std::uint8_t* out) const {
  for (int k = 0; k < points; ++k) {
    const double t = start + step * (k + pointOffset);
    const double whole = std::floor(t);
    const int phase = static_cast<int>((t - whole) * kPhases + 0.5);
    const double* h = taps[phase];
    const Pair* x = smooth_.data() + (static_cast<std::int64_t>(whole) - kTaps / 2 - first);
    Pair a = {0.0, 0.0}, b = {0.0, 0.0};
    int j = 0;
    for (; j + 1 < kTaps; j += 2) {
      a += h[j] * x[j];
      b += h[j + 1] * x[j + 1];
    }
    for (; j < kTaps; ++j) a += h[j] * x[j];
    const Pair sum = a + b;
    const double level = (RobustFrontEnd::Level(FastAtan2(sum[1], sum[0])) - black) * scale;
    out[k] = !(level >= 0.0) ? 0 : level >= 255.0 ? 255 : static_cast<std::uint8_t>(static_cast<int>(level));
  }
}

}  // namespace tarnwell

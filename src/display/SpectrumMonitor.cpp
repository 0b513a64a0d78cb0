// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/SpectrumMonitor.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "picture/Draw.h"
#include "picture/Palette.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

constexpr int kWindowedSamples = 1102;
constexpr int kFirstWaterfallRow = SpectrumMonitor::kGraphRows;
constexpr Rgb kGuideGrey{128, 128, 128};
constexpr int kGuideColumns[] = {24, 72};

// Trace height 0..29; anything that is not a number lies on the bottom row.
double TraceValue(double level) {
  const double v = level * 0.25 - 40;
  if (v > 29) return 29;
  return v >= 0 ? v : 0;
}

// Waterfall value, truncated toward zero. The ramp is flat beyond -1 and
// 1021, so bounding the value keeps the conversion defined without changing
// a colour.
int WaterfallValueOf(double level) {
  double v = level * 4 - 500;
  if (!(v >= -1e6)) v = -1e6;
  if (v > 1e6) v = 1e6;
  return static_cast<int>(v);
}

double LevelOf(double re, double im) {
  if (re == 0 || im == 0) return 0;
  return 20 * std::log(std::sqrt(re * re + im * im));
}

}  // namespace

SpectrumMonitor::SpectrumMonitor(ReceiverState& state, Bitmap24& bitmap, Seams& seams)
    : s_(state), bitmap_(bitmap), seams_(seams) {
  // Every history value is 0: one colour for every row.
  const Rgb zero = WaterfallColor(0);
  for (auto& row : waterfallBgr_) {
    for (int p = 0; p < kColumns; ++p) {
      row[3 * p] = zero.b;
      row[3 * p + 1] = zero.g;
      row[3 * p + 2] = zero.r;
    }
  }
}

void SpectrumMonitor::BuildTables() {
  const double twoPi = 2 * std::numbers::pi;
  for (int k = 0; k < kSize / 2; ++k) {
    cos_[k] = std::cos(twoPi * k / kSize);
    sin_[k] = -std::sin(twoPi * k / kSize);
  }
  reverse_[0] = 0;
  for (int h = kSize / 2, m = 1; m < kSize; h /= 2, m *= 2) {
    for (int j = 0; j < m; ++j) reverse_[m + j] = reverse_[j] + h;
  }
  for (int j = 0; j < kSize; ++j) window_[j] = 0.5 - 0.5 * std::cos(twoPi * j / kSize);
}

// Radix-2 decimation in frequency, in place, output in bit-reversed order.
void SpectrumMonitor::Transform() {
  for (int half = kSize / 2, step = 1; step < kSize; half /= 2, step *= 2) {
    for (int base = 0; base < kSize; base += 2 * half) {
      int k = 0;
      for (int i = base; i < base + half; ++i) {
        const int j = i + half;
        const double ar = re_[i], ai = im_[i];
        const double br = re_[j], bi = im_[j];
        re_[i] = ar + br;
        im_[i] = ai + bi;
        const double dr = ar - br, di = ai - bi;
        re_[j] = dr * cos_[k] - di * sin_[k];
        im_[j] = dr * sin_[k] + di * cos_[k];
        k += step;
      }
    }
  }
}

void SpectrumMonitor::Update() {
  const double* input = s_.SpectrumInput;
  for (int j = 0; j < kWindowedSamples; ++j) re_[j] = input[j] * window_[j];
  std::memset(re_ + kWindowedSamples, 0, sizeof(double) * (kSize - kWindowedSamples));
  std::memset(im_, 0, sizeof im_);
  Transform();

  // Only the 100 shown bins need a level. The reversal table is its own
  // inverse, so after the reordering swap bin b holds the level computed at
  // position reverse_[b].
  for (int p = 0; p < kColumns; ++p) {
    const int at = reverse_[kFirstBin + kBinsPerColumn * p];
    shown_[p] = LevelOf(re_[at], im_[at]);
  }

  std::memmove(traces_[0], traces_[1], sizeof(traces_[0]) * (kTraces - 1));
  for (int p = 0; p < kColumns; ++p) traces_[kTraces - 1][p] = TraceValue(shown_[p]);
  PaintGraph();

  // The oldest ring row becomes the newest.
  newest_ = (newest_ + kWaterfallRows - 1) % kWaterfallRows;
  int* values = waterfall_[newest_];
  std::uint8_t* bgr = waterfallBgr_[newest_];
  for (int p = 0; p < kColumns; ++p) {
    values[p] = WaterfallValueOf(shown_[p]);
    const Rgb c = WaterfallColor(values[p]);
    bgr[3 * p] = c.b;
    bgr[3 * p + 1] = c.g;
    bgr[3 * p + 2] = c.r;
  }
  Bitmap24& bitmap = bitmap_;
  for (int row = 0; row < kWaterfallRows; ++row) {
    std::memcpy(bitmap.Row(kFirstWaterfallRow + row),
                waterfallBgr_[(newest_ + row) % kWaterfallRows], sizeof(waterfallBgr_[0]));
  }

  if (seams_.ShowSpectrum) seams_.ShowSpectrum();
}

void SpectrumMonitor::PaintGraph() {
  Bitmap24& bitmap = bitmap_;
  // The waterfall rows below are all painted over, so only the graph is filled.
  bitmap.FillRect(0, 0, kColumns, kGraphRows, Rgb{0, 0, 0});
  for (int x : kGuideColumns) DrawLine(bitmap, x, 0, x, kGraphRows - 1, kGuideGrey, PenStyle::Dotted);
  for (int n = 0; n < kTraces; ++n) {
    const Rgb pen = PaletteColor(45 * n + 45, BlueRay, false);
    const double* t = traces_[n];
    for (int p = 1; p < kColumns; ++p) {
      DrawLine(bitmap, p - 1, kGraphRows - 1 - static_cast<int>(t[p - 1]), p,
               kGraphRows - 1 - static_cast<int>(t[p]), pen);
    }
  }
}

void SpectrumMonitor::MouseUp(bool leftButton) {
  if (!leftButton) return;
  ReceiverState& s = s_;
  Bitmap24& bitmap = bitmap_;
  if (!s.SpectrumOn) {
    // Shown as it stands; the next update repaints all of it.
    s.SpectrumOn = 1;
  } else {
    s.SpectrumOn = 0;
    constexpr Rgb red{255, 0, 0};
    bitmap.FillRect(0, 96, kColumns, 106, red);
    seams_.TextSeam->DrawText(bitmap, -1, 96, UiText::tr("スペクトル動作停止中"), FontSpec{"ＭＳゴシック", 8},
                          Rgb{255, 255, 255}, red);
  }
  if (seams_.ShowSpectrum) seams_.ShowSpectrum();
}

}  // namespace tarnwell

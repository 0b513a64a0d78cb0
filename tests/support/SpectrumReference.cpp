// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SpectrumReference.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "picture/Draw.h"
#include "picture/Palette.h"

namespace tarnwell::test {

// Takes a windowed 4096-point Fourier transform and paints it as five overlaid traces above a
// scrolling waterfall. The constructor fills the cosine, sine, bit-reversal and window tables that
// Update reads. Update must bring the levels into natural bin order before it picks bins for
// painting. Earlier updates live on in traces_ and waterfall_, so the picture depends on the calls
// made before.
SpectrumReference::SpectrumReference() {
  const double twoPi = 2 * std::numbers::pi;
  for (int k = 0; k < 2048; ++k) {
    cos_[k] = std::cos(twoPi * k / 4096);
    sin_[k] = -std::sin(twoPi * k / 4096);
  }
  reverse_[0] = 0;
  int h = 2048;
  for (int m = 1; m < 4096; m *= 2) {
    for (int j = 0; j < m; ++j) reverse_[m + j] = reverse_[j] + h;
    h /= 2;
  }
  for (int j = 0; j < 4096; ++j) window_[j] = 0.5 - 0.5 * std::cos(twoPi * j / 4096);
}

void SpectrumReference::Update(const double* input, Bitmap24& bitmap) {
  for (int j = 0; j < 4096; ++j) {
    // Just the first 1102 samples are read and the rest is zero padding; the window spans all 4096
    // points, so only its rising part applies.
    re_[j] = j < 1102 ? input[j] * window_[j] : 0;
    im_[j] = 0;
  }
  int half = 2048, step = 1;
  while (step < 4096) {
    for (int base = 0; base < 4096; base += 2 * half) {
      int k = 0;
      for (int i = base; i < base + half; ++i) {
        const int j = i + half;
        const double ar = re_[i], ai = im_[i], br = re_[j], bi = im_[j];
        re_[i] = ar + br;
        im_[i] = ai + bi;
        const double dr = ar - br, di = ai - bi;
        re_[j] = dr * cos_[k] - di * sin_[k];
        im_[j] = dr * sin_[k] + di * cos_[k];
        k += step;
      }
    }
    half /= 2;
    step *= 2;
  }
  for (int i = 0; i < 4096; ++i) {
    // The logarithm is natural. An exactly zero part, as in bin 0 of real input, gives level 0,
    // which also keeps zero out of the logarithm.
    Levels[i] = (re_[i] == 0 || im_[i] == 0) ? 0 : 20 * std::log(std::sqrt(re_[i] * re_[i] + im_[i] * im_[i]));
  }
  for (int i = 0; i < 4096; ++i) {
    // Each pair is swapped once; without the test the second visit would undo the first.
    if (reverse_[i] > i) std::swap(Levels[i], Levels[reverse_[i]]);
  }

  for (int n = 0; n < 4; ++n) std::copy(traces_[n + 1], traces_[n + 1] + 100, traces_[n]);
  // Level 200 gives height 10; levels up to 160 lie on the floor.
  for (int p = 0; p < 100; ++p) traces_[4][p] = std::clamp(Levels[215 + 3 * p] * 0.25 - 40, 0.0, 29.0);

  bitmap.Fill(Rgb{0, 0, 0});
  DrawLine(bitmap, 24, 0, 24, 29, Rgb{128, 128, 128}, PenStyle::Dotted);
  DrawLine(bitmap, 72, 0, 72, 29, Rgb{128, 128, 128}, PenStyle::Dotted);
  for (int n = 0; n < 5; ++n) {
    for (int p = 1; p < 100; ++p) {
      DrawLine(bitmap, p - 1, 29 - static_cast<int>(std::trunc(traces_[n][p - 1])), p,
               29 - static_cast<int>(std::trunc(traces_[n][p])), PaletteColor(45 * n + 45, BlueRay, false));
    }
  }

  for (int p = 0; p < 100; ++p) {
    // Runs from the oldest row back, so no value is overwritten before it has moved.
    for (int y = 75; y >= 1; --y) waterfall_[p][y] = waterfall_[p][y - 1];
    waterfall_[p][0] = static_cast<int>(std::trunc(Levels[215 + 3 * p] * 4 - 500));
  }
  for (int y = 30; y <= 105; ++y) {
    for (int p = 0; p < 100; ++p) SetPixel24(bitmap, p, y, WaterfallColor(waterfall_[p][y - 30]));
  }
}

}  // namespace tarnwell::test

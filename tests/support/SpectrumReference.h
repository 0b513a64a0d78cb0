// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrum monitor's update written out step by step, with nothing left
// out: levels of all 4096 bins, the reordering swap, the whole bitmap filled,
// the waterfall history shifted and painted pixel by pixel. The yardstick of
// the monitor's tests and benchmark.

#include "picture/Bitmap24.h"

namespace tarnwell::test {

class SpectrumReference {
 public:
  SpectrumReference();
  // One update over 2205 band-passed samples, painting into `bitmap` (100 x 106).
  void Update(const double* input, Bitmap24& bitmap);

  double Levels[4096] = {};  // natural bin order after the last update

 private:
  double cos_[2048], sin_[2048], window_[4096];
  int reverse_[4096];
  double re_[4096], im_[4096];
  double traces_[5][100] = {};
  int waterfall_[100][76] = {};
};

}  // namespace tarnwell::test

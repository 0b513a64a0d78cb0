// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spectrum and waterfall monitor: a 4096-point transform of the band-passed
// input each buffer, five traces and a 76-row waterfall in SpectrumBitmap
// (100 x 106). Main thread, at the end of each processing pass while
// SpectrumOn is set. Units: transform bins of 22050/4096 Hz, pixel p shows
// bin 215 + 3p; levels are 20·ln of the bin magnitude.

#include <cstdint>

#include "picture/Bitmap24.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

class SpectrumMonitor {
 public:
  static constexpr int kSize = 4096;
  static constexpr int kColumns = 100;
  static constexpr int kTraces = 5;
  static constexpr int kGraphRows = 30;
  static constexpr int kWaterfallRows = 76;
  static constexpr int kFirstBin = 215;
  static constexpr int kBinsPerColumn = 3;

  SpectrumMonitor(ReceiverState& state, Bitmap24& bitmap, Seams& seams);
  void BuildTables();
  void Update();                    // one buffer of State.SpectrumInput
  void MouseUp(bool leftButton);    // stop / restart

  // History, for tests: trace n (0 oldest .. 4 newest) at column p, and the
  // waterfall value of column p at history row (0 = display row 30, newest).
  double Trace(int n, int p) const { return traces_[n][p]; }
  int WaterfallValue(int p, int row) const {
    return waterfall_[(newest_ + row) % kWaterfallRows][p];
  }
  // The level of column p from the last update (in natural bin order).
  double ShownLevel(int p) const { return shown_[p]; }

 private:
  void Transform();
  void PaintGraph();

  ReceiverState& s_;
  Bitmap24& bitmap_;
  Seams& seams_;
  double cos_[kSize / 2] = {};
  double sin_[kSize / 2] = {};
  int reverse_[kSize] = {};
  double window_[kSize] = {};
  double re_[kSize] = {};
  double im_[kSize] = {};
  double shown_[kColumns] = {};
  double traces_[kTraces][kColumns] = {};
  // The waterfall as a ring of rows, newest_ the row shown at display row 30,
  // with each row's colours kept beside it (a row's colours never change).
  int waterfall_[kWaterfallRows][kColumns] = {};
  std::uint8_t waterfallBgr_[kWaterfallRows][3 * kColumns] = {};
  int newest_ = 0;
};

}  // namespace tarnwell

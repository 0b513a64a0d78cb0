// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart as it was sent, beside the 1500-point store: every received
// line of the picture at the transmission's own width (its index of
// cooperation times pi: square picture elements), kept with where in the
// audio it began and what the receiver heard on it, so that the picture
// can be written without the phasing lines before it and the stop signal
// and noise after it. Rows are one line each, first line first (upright).
// Main thread, once per line; reserves its room when it is switched on and
// allocates nothing while lines come in.

#include <cstdint>
#include <vector>

#include "storage/PictureWriter.h"

namespace tarnwell {

// Picture elements of one line for an index of cooperation: 1809 for 576,
// 905 for 288 (the nearest whole number under the line's own length for
// IOC 576, as transmitters and charts count it).
int ChartWidthForIoc(int ioc);

// What is known of where the picture lies in the audio, raw samples (22050
// Hz since the receiver started); < 0 where it is not known.
struct ChartBounds {
  double PictureStart = -1.0;  // the phasing lines ended here
  double StopOnset = -1.0;     // the stop signal began here
};

class ChartRows {
 public:
  static constexpr int kMaxRows = 2280;  // as many as the store holds
  static constexpr int kMaxWidth = 1809;

  // Reserves room; off until then (nothing is kept).
  void Enable();
  bool Enabled() const { return enabled_; }
  void Clear();

  // One received line of `width` levels that began at raw sample `start`
  // and lasted `period` raw samples. `phasing`: the receiver took it for a
  // phasing line; `stopHeard`: it heard the stop signal during it. A line
  // of another width than those before starts the rows afresh; lines past
  // kMaxRows are not kept.
  void Add(const std::uint8_t* levels, int width, double start, double period, bool phasing, bool stopHeard);
  int Rows() const { return rows_; }
  int Width() const { return width_; }

  // The picture, and the rows emptied. Unless `keepAll`, the phasing lines
  // at its top (those before bounds.PictureStart, or marked as phasing) and
  // the lines from the stop signal on (from bounds.StopOnset, or marked as
  // carrying it) are left out; a picture that would keep nothing is given
  // whole. (Rows are not judged by their looks here: a chart's black frame
  // line behind a sync bar and its white looks just like a phasing line.)
  GreyImage Take(const ChartBounds& bounds, bool keepAll);

 private:
  struct Line {
    double Start;
    double Period;
    bool Phasing;
    bool StopHeard;
  };
  bool enabled_ = false;
  int width_ = 0;
  int rows_ = 0;
  std::vector<std::uint8_t> levels_;
  std::vector<Line> lines_;
};

// A line that looks like a phasing line: black but for a short white pulse
// (and what noise sprinkles on it). Only where a phasing line is expected:
// a chart's black frame line looks the same.
bool LooksLikePhasingLine(const std::uint8_t* levels, int width);

// Resamples a received line of `inCount` levels to `outCount` (fewer) by
// averaging each output element's share of it.
void ShrinkLine(const std::uint8_t* in, int inCount, std::uint8_t* out, int outCount);

}  // namespace tarnwell

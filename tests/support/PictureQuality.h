// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How well a received picture matches the picture that was sent: Pearson
// correlation of the stored levels against the source image after the best
// single alignment of first line (row offset) and line start (circular
// shift along the stored row), and the slant that is left (how far the line
// start wanders per 100 lines). Any thread; no shared state.

#include <cstdint>
#include <functional>
#include <vector>

#include "picture/LineStore.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell::test {

// The levels a perfect receiver would store: `Height` rows of kStoreColumns,
// byte j of a row being the mean level sent over its share of the line
// (j / 1500 to (j + 1) / 1500).
struct ExpectedPicture {
  int Height = 0;
  std::vector<double> Levels;
};

// `levelAt(row, fraction)`: the level sent at `fraction` 0..1 of the line.
ExpectedPicture ExpectPicture(int height, const std::function<double(int, double)>& levelAt);
// The image's rows each stretched over one whole line (no bar, no margin).
ExpectedPicture ExpectWholeLineRows(const FaxImage& image);
// As the generator sends it with `options` (bar, white, then the row).
ExpectedPicture ExpectGenerated(const FaxImage& image, const FaxSignalOptions& options);

struct PictureFit {
  int RowOffset = -1;      // store row of the picture's first row; -1 when it does not fit
  int ByteShift = 0;       // stored byte where the line start lies, 0..1499
  double Correlation = 0;  // Pearson r over the whole picture at that alignment
  // Line points (4000 a line) the line start moves per 100 lines, from a
  // straight line through the best shift of each band of rows.
  double SlantPointsPer100Lines = 0;
  // The best shift of each band of 40 rows against the whole picture's, line points.
  std::vector<double> BandShiftPoints;
};

PictureFit MeasurePicture(const LineStore& store, int storedLines, const ExpectedPicture& expected);
// The same for `storedLines` rows of kStoreColumns levels, one after another.
PictureFit MeasurePicture(const std::uint8_t* rows, int storedLines, const ExpectedPicture& expected);

// Pearson correlation of two series of the same length; 0 when either is flat.
double Pearson(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace tarnwell::test

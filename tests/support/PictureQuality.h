// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How well a received picture matches the picture that was sent: Pearson
// correlation of the stored levels against the source image after the best
// single alignment of first line (row offset) and line start (circular
// shift along the stored row), and the slant that is left (how far the line
// start wanders per 100 lines). The same for a chart picture at its own
// width (as the decoder writes it), and whether its first rows are phasing
// lines. Any thread; no shared state.

#include <cstdint>
#include <functional>
#include <vector>

#include "picture/LineStore.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell::test {

// The levels a perfect receiver would keep: `Height` rows of `Width` (the
// store's kStoreColumns, or a chart's width), element j of a row being the
// mean level sent over its share of the line (j / Width to (j + 1) / Width):
// the source resampled to that width by area average.
struct ExpectedPicture {
  int Height = 0;
  int Width = kStoreColumns;
  std::vector<double> Levels;
};

// `levelAt(row, fraction)`: the level sent at `fraction` 0..1 of the line.
ExpectedPicture ExpectPicture(int height, const std::function<double(int, double)>& levelAt,
                              int width = kStoreColumns);
// The image's rows each stretched over one whole line (no bar, no margin).
ExpectedPicture ExpectWholeLineRows(const FaxImage& image, int width = kStoreColumns);
// As the generator sends it with `options` (bar, white, then the row).
ExpectedPicture ExpectGenerated(const FaxImage& image, const FaxSignalOptions& options, int width = kStoreColumns);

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

// A chart picture (`height` rows of `width` levels, first line first)
// against `expected` of the same width. The chart may hold a few rows more or
// fewer than the source (or the phasing lines above it); r is taken over the
// rows both hold. The line start is looked for within kChartShiftReachPercent
// of a line either way: a chart must begin near its left edge.
struct ChartFit {
  int RowOffset = 0;       // chart row of the source's first row; negative: the chart lacks its first rows
  int Rows = 0;            // source rows compared; 0 when nothing fits
  int ColumnShift = 0;     // chart column where the line start lies, signed
  double ShiftPercent = 0; // the same in % of a line
  double Correlation = 0;
  double SlantPointsPer100Lines = 0;  // as PictureFit's, line points (4000 a line)
  std::vector<double> BandShiftPoints;
};

constexpr double kChartShiftReachPercent = 5.0;

// `shiftReachPercent`: how far from the left edge the line start is looked
// for; 50 looks all round the line (nothing told the receiver where it is).
ChartFit MeasureChart(const std::uint8_t* levels, int width, int height, const ExpectedPicture& expected,
                      double shiftReachPercent = kChartShiftReachPercent);

// How many of the chart's first `rows` rows look like phasing lines: black
// with one white pulse of a few % of the line (at its start, or split over
// both ends when it is centred on the line boundary).
int PhasingRowsAtTop(const std::uint8_t* levels, int width, int height, int rows);

// Pearson correlation of two series of the same length; 0 when either is flat.
double Pearson(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Made-up source pictures for the picture-quality measurement, as varied as the
// charts really broadcast: analyses, hatching, lattices, text, tables, satellite
// pictures, grey shading, empty pages. Any thread, no shared state; sizes in
// points along a line and rows (one row is sent as one line).

#include <string>
#include <string_view>
#include <vector>

#include "support/FaxSignalGenerator.h"

namespace tarnwell::test {

struct CorpusChart {
  std::string Name;         // short, for table rows, e.g. "hatching +45"
  std::string Description;  // one line, what it shows
  // Upright edges (grid lines, text, coasts, table rules) a receiver could
  // judge slant from; false where nothing upright exists (pure hatching,
  // diagonal lattices, rings, a few dots, smooth satellite cloud).
  bool VerticalStructure = false;
  FaxImage Image;
};

// Every chart of the corpus at `width` points a line (1809 for the usual
// chart) and `height` rows, always in the same order. Drawn from formulas and
// a fixed-seed generator: identical on every machine and library.
std::vector<CorpusChart> ChartCorpus(int width, int height);

// One chart of the corpus by name (for tests); an empty image when unknown.
FaxImage ChartCorpusImage(std::string_view name, int width, int height);

}  // namespace tarnwell::test

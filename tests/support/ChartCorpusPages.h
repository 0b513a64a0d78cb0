// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The corpus pages beside the surface analyses and patterns: text, bulletins,
// ship-report tables, satellite pictures, grey-shaded charts and the other
// line charts. Any thread may call them; nothing is shared between calls.

#include "support/ChartDrawing.h"

namespace tarnwell::test::chart {

// The whole letter set, then paragraphs of bulletin text in letters `scale` points each.
void TextPage(Canvas& c, int scale);
// A large header and rule over two columns of area headings and small text.
void Bulletin(Canvas& c);
// Ship reports in ruled tables side by side, numbers set to the right.
void ReportTable(Canvas& c);
// Cloud swirls over black sea and grey land; `grid` adds coast and lat/lon lines in white.
void Satellite(Canvas& c, double seed, bool grid);
// Sea in grey bands a metre apart, with contours, labels and a legend.
void WaveHeights(Canvas& c);
// Ice concentration in grey steps on a polar grid, with a legend.
void SeaIce(Canvas& c);
// Sea temperature in grey steps with the wedge that reads them at the left edge.
void SeaTemperature(Canvas& c);
// 500 hPa heights and dashed isotherms with wind barbs, in a wide black border.
void UpperAirChart(Canvas& c);
// Short arrows flying with the wind over a grid and coast.
void WindArrows(Canvas& c);
// Curved lines round eddies with arrowheads, nothing else.
void Streamlines(Canvas& c);
// A few isolated dots and a short label on white.
void SparseDots(Canvas& c);

}  // namespace tarnwell::test::chart

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A made-up surface analysis chart to send as a picture: map grid, coastline,
// isobars with labels, highs and lows, a cold front and a title, black on
// white like a real weather chart. Drawn from formulas, so any size can be
// made and nothing is taken from elsewhere. For screenshots and for looking
// at what the receiver makes of a chart; any thread, no shared state.

#include "support/FaxSignalGenerator.h"

namespace tarnwell::test {

// `width` points along the line, `height` rows (one per line). Upright as
// drawn: the first row is the top of the chart. Drawn at one point per row,
// which the program's pictures show about square.
FaxImage WeatherChart(int width, int height);

}  // namespace tarnwell::test

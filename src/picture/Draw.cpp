// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/Draw.h"

#include <cstdlib>

#include "picture/Palette.h"

namespace tarnwell {

// Walks the longer axis and works out the other coordinate afresh from the step number, so
// rounding errors never add up.
void DrawLine(Bitmap24& bitmap, int x0, int y0, int x1, int y1, Rgb colour, PenStyle style) {
  const int dx = std::abs(x1 - x0);
  const int dy = std::abs(y1 - y0);
  const int sx = x1 < x0 ? -1 : 1;
  const int sy = y1 < y0 ? -1 : 1;
  const bool alongX = dx >= dy;
  const int steps = alongX ? dx : dy;
  const int minor = alongX ? dy : dx;
  const int step = style == PenStyle::Dotted ? 2 : 1;
  // Equal end points give 0 steps, so nothing is drawn and nothing divides by zero. From (0,0) to
  // (4,2) the offsets are 0, 1, 1, 2.
  for (int i = 0; i < steps; i += step) {
    // floor((2·i·minor + steps) / (2·steps)): nearest pixel, halves away from the start.
    const int offset = static_cast<int>((2LL * i * minor + steps) / (2LL * steps));
    if (alongX) {
      SetPixel24(bitmap, x0 + sx * i, y0 + sy * offset, colour);
    } else {
      SetPixel24(bitmap, x0 + sx * offset, y0 + sy * i, colour);
    }
  }
}

}  // namespace tarnwell

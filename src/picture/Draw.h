// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pen lines into a Bitmap24, clipped. A line covers its start point and stops
// one step short of its end point; a dotted line sets every other of those
// pixels, beginning with the first. Main thread; units are pixels.

#include "picture/Bitmap24.h"
#include "picture/Rgb.h"

namespace tarnwell {

enum class PenStyle { Solid, Dotted };

// Steps along the longer axis; the other coordinate is the exact position
// rounded to the nearest pixel, halves away from the start point.
void DrawLine(Bitmap24& bitmap, int x0, int y0, int x1, int y1, Rgb colour,
              PenStyle style = PenStyle::Solid);

}  // namespace tarnwell

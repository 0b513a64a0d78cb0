// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Level-to-colour mapping of every painted picture, the waterfall ramp, and
// the clipped pixel write. Pure functions; main thread.

#include <cstdint>

#include "picture/Bitmap24.h"
#include "picture/Rgb.h"

namespace tarnwell {

enum PaletteType : std::int32_t { Monotone = 0, BlueRay = 2, ColorTemperature = 3 };

Rgb PaletteColor(int level, std::int32_t type, bool invert);
Rgb WaterfallColor(int value);
void SetPixel24(Bitmap24& bitmap, int x, int y, Rgb colour);

}  // namespace tarnwell

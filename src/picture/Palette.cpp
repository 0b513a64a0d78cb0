// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/Palette.h"

#include <algorithm>

namespace tarnwell {

// Turns levels and waterfall values into colours and writes single clipped pixels. The coloured
// palettes split the range into segments, with the quotient choosing the segment and d the
// position in its ramp. Types without a branch of their own come out grey.
Rgb PaletteColor(int level, std::int32_t type, bool invert) {
  if (invert) level = 255 - level;
  // Out-of-range levels never come from a level plane; keep them from
  // producing wrapped colours all the same.
  level = std::clamp(level, 0, 255);
  const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };

  if (type == BlueRay) {
    // Level 100 gives q = 1 and d = 45, so {0, 45, 255}; only level 255 reaches q = 3, white.
    const int q = level / 85;
    const int d = 3 * (level % 85);
    switch (q) {
      case 0: return {0, 0, u8(d)};
      case 1: return {0, u8(d), 255};
      case 2: return {u8(d), 255, 255};
      default: return {255, 255, 255};
    }
  }
  if (type == ColorTemperature) {
    const int k = 2 * level / 85;
    // The clamp is needed: level 127 gives k = 2 and 762 - 504 = 258, which would wrap in a byte.
    const int d = std::clamp(6 * level - 252 * k, 0, 255);
    switch (k) {
      case 0: return {0, 0, u8(d)};
      case 1: return {0, u8(d), 255};
      case 2: return {0, 255, u8(255 - d)};
      case 3: return {u8(d), 255, 0};
      case 4: return {255, u8(255 - d), 0};
      case 5: return {255, u8(d), u8(d)};
      default: return {255, 255, 255};
    }
  }
  return {u8(level), u8(level), u8(level)};
}

Rgb WaterfallColor(int value) {
  const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
  if (value < 0) return {0, 0, 0};
  if (value < 255) return {0, 0, u8(value)};
  if (value < 510) return {0, u8(value - 255), 255};
  if (value < 765) return {u8(value - 510), 255, 255};
  // Exactly 1020 is yellow; 765 to 1019 and everything above are white.
  if (value == 1020) return {255, 255, 0};
  return {255, 255, 255};
}

void SetPixel24(Bitmap24& bitmap, int x, int y, Rgb colour) {
  // Row checks no bounds, so this test keeps the write inside the buffer.
  if (x < 0 || x >= bitmap.Width() || y < 0 || y >= bitmap.Height()) return;
  std::uint8_t* p = bitmap.Row(y) + 3 * x;
  p[0] = colour.b;
  p[1] = colour.g;
  p[2] = colour.r;
}

}  // namespace tarnwell

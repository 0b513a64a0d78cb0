// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/Thumbnail.h"

#include <algorithm>
#include <cstdint>

namespace tarnwell {

// Shrinks a picture by averaging, for each output pixel, the box of source pixels it covers, with
// integer box edges that leave no gap between neighbours.
Bitmap24 Thumbnail(const Bitmap24& picture, int maxSide) {
  const int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0) return Bitmap24();
  if (w <= maxSide && h <= maxSide) return picture;
  const double scale = static_cast<double>(maxSide) / std::max(w, h);
  // For maxSide 240, 1500x1000 gives 240x160. A 3000x5 strip would round to height 0, so each side
  // is held at 1 or more.
  const int tw = std::max(1, static_cast<int>(w * scale + 0.5));
  const int th = std::max(1, static_cast<int>(h * scale + 0.5));
  Bitmap24 out(tw, th);
  for (int ty = 0; ty < th; ++ty) {
    // One row's y1 is the next row's y0; long long keeps the product from overflowing.
    const int y0 = static_cast<int>(static_cast<long long>(ty) * h / th);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(ty + 1) * h / th));
    std::uint8_t* dst = out.Row(ty);
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = static_cast<int>(static_cast<long long>(tx) * w / tw);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(tx + 1) * w / tw));
      std::uint32_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src = picture.Row(y) + 3 * x0;
        for (int x = x0; x < x1; ++x, src += 3) {
          sum[0] += src[0];
          sum[1] += src[1];
          sum[2] += src[2];
        }
      }
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      // Adding n / 2 rounds to nearest instead of down.
      for (int c = 0; c < 3; ++c) dst[3 * tx + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace tarnwell

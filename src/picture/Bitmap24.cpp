// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/Bitmap24.h"

#include <algorithm>

namespace tarnwell {

// Sizes and fills the padded pixel buffer; Resize discards the old picture, leaves black, and
// turns negative sizes into 0.
void Bitmap24::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Rounds up to a multiple of four: width 5 needs 15 bytes, and (15 + 3) & ~3 gives 16.
  stride_ = (width_ * 3 + 3) & ~3;
  bytes_.assign(static_cast<std::size_t>(stride_) * height_, 0);
}

void Bitmap24::Fill(Rgb colour) { FillRect(0, 0, width_, height_, colour); }

void Bitmap24::FillRect(int x0, int y0, int x1, int y1, Rgb colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = Row(y) + 3 * x0;
    for (int x = x0; x < x1; ++x) {
      *p++ = colour.b;
      *p++ = colour.g;
      *p++ = colour.r;
    }
  }
}

}  // namespace tarnwell

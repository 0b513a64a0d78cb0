// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A 24-bit picture, rows from the top, three bytes per pixel in the order
// blue, green, red; each row padded to a multiple of four bytes. The window
// layer shows it through a QImage over the same bytes, without copying.

#include <cstdint>
#include <vector>

#include "picture/Rgb.h"

namespace tarnwell {

class Bitmap24 {
 public:
  Bitmap24() = default;
  Bitmap24(int width, int height) { Resize(width, height); }

  void Resize(int width, int height);
  void Fill(Rgb colour);
  // Fills the rectangle [x0, x1) x [y0, y1), clipped to the bitmap.
  void FillRect(int x0, int y0, int x1, int y1, Rgb colour);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  std::uint8_t* Row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* Row(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * stride_; }
  std::uint8_t* Data() { return bytes_.data(); }
  const std::uint8_t* Data() const { return bytes_.data(); }

  // Reads one pixel (for tests and exports); no bounds check.
  Rgb Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tarnwell

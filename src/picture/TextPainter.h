// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a text into a Bitmap24. The engine has no font rasteriser of its own:
// the window layer implements this with the toolkit's painter over the same
// bytes. Tests may use a fake that records the calls. Main thread only.

#include <string_view>

#include "picture/Bitmap24.h"

namespace tarnwell {

struct FontSpec {
  std::string_view face;  // for example "ＭＳゴシック"
  int pointSize = 9;
};

class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // Opaque text: the cell background is filled with `background`; (x, y) is
  // the top-left corner of the text cell.
  virtual void DrawText(Bitmap24& bitmap, int x, int y, std::string_view utf8,
                        const FontSpec& font, Rgb foreground, Rgb background) = 0;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws opaque text into a Bitmap24 with QPainter over the bitmap's own bytes
// (no copy). Main thread only. Coordinates in bitmap pixels; the font size
// is in points at 96 dots per inch, as the bitmaps are meant to be shown.

#include "picture/TextPainter.h"

namespace tarnwell {

class QtTextPainter : public TextPainter {
 public:
  void DrawText(Bitmap24& bitmap, int x, int y, std::string_view utf8, const FontSpec& font,
                Rgb foreground, Rgb background) override;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ColourChoice.h"

namespace tarnwell {

// Keeps a pending palette and inversion apart from the picture's: FormShow copies them in,
// DrawStrip previews them, and Button1Click copies them back and sets Accepted.
void ColourChoice::FormShow() {
  PendingType = picture_.ColourType;
  PendingInvert = picture_.ColourInvert;
}

int ColourChoice::CheckedRadioButton() const {
  switch (PendingType) {
    case ColorTemperature: return 2;
    case BlueRay: return 3;
    default: return 1;
  }
}

void ColourChoice::Button1Click() {
  Accepted = true;
  picture_.ColourType = PendingType;
  picture_.ColourInvert = PendingInvert;
}

void ColourChoice::DrawStrip(Bitmap24& strip) const {
  const int h = strip.Height();
  strip.Fill(Rgb{0, 0, 0});
  // With 79 rows, row 78 gets 255 / 79 = 3.2, cut to 3; a height of 0 skips the loop and its
  // division.
  for (int i = 0; i < h; ++i) {
    // In floating point, truncated: the bottom row is level 3, not 0.
    const int level = static_cast<int>(static_cast<double>(h - i) * 255.0 / static_cast<double>(h));
    strip.FillRect(0, i, strip.Width(), i + 1, PaletteColor(level, PendingType, PendingInvert));
  }
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds a new 24-bit picture from received levels at one of three scales
// (one pixel per 3 x 3, 2 x 2 or 1 x 1 levels), as received or turned a
// quarter turn clockwise. Used by the picture export, auto save and the
// decoder. Main thread (or one thread per source plane); sizes in pixels.

#include <cstdint>

#include "picture/Bitmap24.h"
#include "picture/Progress.h"

namespace tarnwell {

class ReceivedPicture;

struct ExportDimensions {
  int Width = 0;
  int Height = 0;
};

// Width and height of the picture of lines 0..lineCount at `size` (1, 2, 3);
// exchanged when turned. Any other size gives 0 x 0.
ExportDimensions ExportPictureDimensions(int lineCount, int size, bool turned);

// Paints the picture of lines 0..lineCount (the line at index lineCount
// included) of `plane` (kStoreRows x kStoreColumns levels, row = line). The
// colour of a level is PaletteColor(level, colourType, colourInvert). The bar
// moves from 0 to `progressScale`; events are let through every few lines.
// lineCount is clamped to the store.
Bitmap24 BuildExportBitmap(const std::uint8_t* plane, int lineCount, int size, bool turned,
                           std::int32_t colourType, bool colourInvert, int progressScale, Progress& progress);

// The plane that holds the lines as received: the work plane while the
// upright view is shown, otherwise the line store.
const std::uint8_t* ReceivedLevels(const ReceivedPicture& picture);

}  // namespace tarnwell

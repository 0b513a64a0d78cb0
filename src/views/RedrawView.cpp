// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/RedrawView.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "picture/Palette.h"

namespace tarnwell {

namespace {

// Display columns between two moves of the progress bar (5 %).
constexpr int kStepColumns = 38;

using ColourTable = std::array<Rgb, 256>;

// Computed once per redraw, so each pixel costs a lookup instead of a palette calculation, and a
// settings change let in by an event cannot mix colours within one drawing.
ColourTable MakeColourTable(const ReceivedPicture& picture) {
  ColourTable table;
  for (int v = 0; v < 256; ++v) table[v] = PaletteColor(v, picture.ColourType, picture.ColourInvert);
  return table;
}

// Pixels are three bytes in blue, green, red order. Nothing is checked here: x and y must lie
// inside the bitmap.
inline void Put(Bitmap24& bitmap, int x, int y, Rgb colour) {
  std::uint8_t* p = bitmap.Row(y) + 3 * x;
  p[0] = colour.b;
  p[1] = colour.g;
  p[2] = colour.r;
}

// After a column: the bar moves when the loop index is a multiple of 38.
inline void ColumnDone(Progress& progress, int index, int origin) {
  progress.LetEventsThrough();
  // The test uses the store-based index, the value the distance from origin. From 0, column 38
  // reports 5; from origin 100, column 114 reports 1 and column 152 reports 6.
  if (index % kStepColumns == 0) progress.Step((index - origin) * 100 / kDisplayWidth);
}

// The picture is drawn turned: store lines become display columns, and levels run upwards. Row 0
// averages levels 1497 to 1499, row 499 levels 0 to 2.
void DrawLevel0(ReceivedPicture& picture, const ColourTable& colours, Progress& progress) {
  Bitmap24& bitmap = picture.DisplayBitmap;
  for (int x = 0; x < kDisplayWidth; ++x) {
    const std::uint8_t* l0 = picture.Store.Row(3 * x);
    const std::uint8_t* l1 = picture.Store.Row(3 * x + 1);
    const std::uint8_t* l2 = picture.Store.Row(3 * x + 2);
    for (int y = 0; y < kDisplayHeight; ++y) {
      const int k = 1497 - 3 * y;
      const int s0 = (l0[k] + l0[k + 1] + l0[k + 2]) / 3;
      const int s1 = (l1[k] + l1[k + 1] + l1[k + 2]) / 3;
      const int s2 = (l2[k] + l2[k + 1] + l2[k + 2]) / 3;
      // Each division truncates, so the result can fall below the true mean: line sums 5, 5 and 2
      // give 1, 1 and 0, hence 0, where 12 / 9 would give 1.
      Put(bitmap, x, y, colours[(s0 + s1 + s2) / 3]);
    }
    ColumnDone(progress, x, 0);
  }
}

void DrawLevel1(ReceivedPicture& picture, const ColourTable& colours, Progress& progress) {
  Bitmap24& bitmap = picture.DisplayBitmap;
  // Origins are read once, before any event is let through, so a change made meanwhile cannot
  // shift the remaining columns.
  const int ox = picture.ViewOriginX;
  const int oy = picture.ViewOriginY;
  for (int c = ox; c < ox + kDisplayWidth; ++c) {
    const std::uint8_t* l0 = picture.Store.Row(2 * c);
    const std::uint8_t* l1 = picture.Store.Row(2 * c + 1);
    for (int r = oy; r < oy + kDisplayHeight; ++r) {
      // The largest r, 250 + 499 = 749, gives k = 0; a larger origin would index before the line.
      const int k = 1498 - 2 * r;
      const int s0 = (l0[k] + l0[k + 1]) / 2;
      const int s1 = (l1[k] + l1[k + 1]) / 2;
      Put(bitmap, c - ox, r - oy, colours[(s0 + s1) / 2]);
    }
    ColumnDone(progress, c, ox);
  }
}

void DrawLevel2(ReceivedPicture& picture, const ColourTable& colours, Progress& progress) {
  Bitmap24& bitmap = picture.DisplayBitmap;
  const int ox = picture.ViewOriginX;
  const int oy = picture.ViewOriginY;
  for (int c = ox; c < ox + kDisplayWidth; ++c) {
    const std::uint8_t* line = picture.Store.Row(c);
    // One level per pixel, no averaging: r = 0 reads level 1499, and the largest r, 1000 + 499,
    // reads level 0.
    for (int r = oy; r < oy + kDisplayHeight; ++r) Put(bitmap, c - ox, r - oy, colours[line[1499 - r]]);
    ColumnDone(progress, c, ox);
  }
}

}  // namespace

void RedrawView(ReceivedPicture& picture, Progress& progress) {
  // For a zoom level outside 0 to 2 no drawing follows, and the bitmap stays black.
  picture.DisplayBitmap.Fill(Rgb{0, 0, 0});
  const ColourTable colours = MakeColourTable(picture);
  // The view controls keep the origins in range; one that is not (set by
  // hand, or left from another level) must still never read outside the store.
  switch (picture.ZoomLevel) {
    case 0: DrawLevel0(picture, colours, progress); break;
    case 1:
      // The clamped origin is stored back in the picture, so later pans start from what was drawn.
      picture.ViewOriginX = std::clamp(picture.ViewOriginX, 0, kLevel1MaxOriginX);
      picture.ViewOriginY = std::clamp(picture.ViewOriginY, 0, kLevel1MaxOriginY);
      DrawLevel1(picture, colours, progress);
      break;
    case 2:
      picture.ViewOriginX = std::clamp(picture.ViewOriginX, 0, kLevel2MaxOriginX);
      picture.ViewOriginY = std::clamp(picture.ViewOriginY, 0, kLevel2MaxOriginY);
      DrawLevel2(picture, colours, progress);
      break;
    default: break;
  }
}

}  // namespace tarnwell

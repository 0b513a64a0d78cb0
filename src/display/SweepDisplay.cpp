// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/SweepDisplay.h"

#include <charconv>
#include <string_view>

#include "picture/Draw.h"
#include "picture/Palette.h"

namespace tarnwell {

namespace {

// Turns each finished line into a stored row and a third of a display column. HandOver averages
// the line into one of three buffers and samples it into the next store row; on the third line it
// averages the buffers, paints the column and draws the cursor one column further. At the right
// edge it runs the end-of-sweep step instead.
constexpr int kColumnPoints = 500;
constexpr int kLastColumn = kDisplayWidth - 1;
constexpr Rgb kCursorColour{0, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

}  // namespace

void SweepDisplay::HandOver(const std::uint8_t* line) {
  const ReceiverState& s = s_;
  if (!s.Sweeping) return;
  // Loaded files or a future caller could leave the counters outside their
  // ranges; they index fixed arrays, so hold them inside.
  picture_.HoldCountersInRange();

  std::uint8_t* reduced = ColumnLines[s.LinesInColumn];
  for (int i = 0; i < kColumnPoints; ++i) {
    const std::uint8_t* p = line + 8 * i;
    const int sum = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + p[7];
    reduced[i] = static_cast<std::uint8_t>(sum / 8);
  }

  // Plain sampling at 8/3 points per stored level.
  std::uint8_t* row = picture_.RowForNextLine();
  // Index 1 reads point 2, index 2 point 5, and index 1499 point 3997 of the 4000.
  for (int j = 0; j < kStoreColumns; ++j) row[j] = line[8 * j / 3];

  if (s.LinesInColumn < 2) {
    picture_.LineGathered();
    return;
  }

  for (int i = 0; i < kColumnPoints; ++i) {
    ColumnLevels[i] = static_cast<std::uint8_t>(
        (ColumnLines[0][i] + ColumnLines[1][i] + ColumnLines[2][i]) / 3);
  }
  for (int i = 0; i < kColumnPoints; ++i) {
    // Point 0 lands on the bottom row, 499, and point 499 on the top row.
    SetPixel24(picture_.DisplayBitmap, s.SweepColumn, kColumnPoints - 1 - i,
               PaletteColor(ColumnLevels[i], picture_.ColourType, picture_.ColourInvert));
  }

  // Taken before ColumnPainted, which moves SweepColumn: read afterwards, the last column but one
  // would already count as the edge.
  const bool atEdge = s.SweepColumn >= kLastColumn;
  picture_.ColumnPainted(!atEdge);
  if (!atEdge) {
    DrawCursor();
  } else if (OnEndOfSweep) {
    OnEndOfSweep();
  }
  picture_.Show();
}

void SweepDisplay::DrawCursor() { DrawCursorIn(kCursorColour); }

void SweepDisplay::EraseCursor() { DrawCursorIn(kBlack); }

void SweepDisplay::DrawCursorIn(Rgb colour) {
  const int x = s_.SweepColumn;
  Bitmap24& bitmap = picture_.DisplayBitmap;
  DrawLine(bitmap, x, 0, x, kDisplayHeight, colour);
  DrawLine(bitmap, x, 0, x + 15, 0, colour);

  const FontSpec font{"ＭＳゴシック", 9};
  seams_.TextSeam->DrawText(bitmap, x + 1, 5, "掃引中...", font, colour, kBlack);

  // "Line# " and the column, built without allocating.
  char label[24] = "Line# ";
  constexpr std::size_t prefix = 6;
  // to_chars writes no terminating null, so the label's length comes from the end pointer; the 18
  // characters left hold any int.
  const auto end = std::to_chars(label + prefix, label + sizeof label, x).ptr;
  seams_.TextSeam->DrawText(bitmap, x + 1, 16, std::string_view(label, end - label), font, colour,
                        kBlack);
}

}  // namespace tarnwell

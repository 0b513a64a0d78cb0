// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sweep display: stores each finished line in the LineStore, gathers three
// lines per display column, paints the column through the palette, draws and
// erases the cursor. Main thread (inside the processing pass and handlers).
// Units: line points (4000 per line), store levels (1500 per row), display
// pixels (760 x 500); levels 0..255 throughout.

#include <cstdint>
#include <functional>

#include "display/ReceivedPicture.h"
#include "picture/Rgb.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

class SweepDisplay {
 public:
  SweepDisplay(ReceiverState& state, ReceivedPicture& picture, Seams& seams)
      : s_(state), picture_(picture), seams_(seams) {}

  // Line hand-over of a finished, aligned line of 4000 levels. Does nothing
  // unless Sweeping is set. May run the end-of-sweep step.
  void HandOver(const std::uint8_t* line);
  void DrawCursor();
  void EraseCursor();

  std::uint8_t ColumnLines[3][500] = {};
  std::uint8_t ColumnLevels[500] = {};

  // Runs when the last column has been painted.
  std::function<void()> OnEndOfSweep;

 private:
  // The cursor marks at SweepColumn in `colour`, text cells on black.
  void DrawCursorIn(Rgb colour);

  ReceiverState& s_;
  ReceivedPicture& picture_;
  Seams& seams_;
};

}  // namespace tarnwell

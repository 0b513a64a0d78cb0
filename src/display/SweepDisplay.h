#pragma once
// The sweep display: stores each finished line in the LineStore, gathers three
// lines per display column, paints the column through the palette, draws and
// erases the cursor. Main thread (inside the processing pass and handlers).
// Units: line points (4000 per line), store levels (1500 per row), display
// pixels (760 x 500); levels 0..255 throughout.

#include <cstdint>

#include "display/Rgb.h"

namespace tarnwell {

class ReceptionEngine;

class SweepDisplay {
 public:
  explicit SweepDisplay(ReceptionEngine& engine) : e_(engine) {}

  // Line hand-over of a finished, aligned line of 4000 levels. Does nothing
  // unless Sweeping is set. May run the end-of-sweep step.
  void HandOver(const std::uint8_t* line);
  void DrawCursor();
  void EraseCursor();

  std::uint8_t ColumnLines[3][500] = {};
  std::uint8_t ColumnLevels[500] = {};

 private:
  // The cursor marks at SweepColumn in `colour`, text cells on black.
  void DrawCursorIn(Rgb colour);

  ReceptionEngine& e_;
};

}  // namespace tarnwell

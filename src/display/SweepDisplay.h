#pragma once
// The sweep display: stores each finished line in the LineStore, gathers three
// lines per display column, paints the column through the palette, draws and
// erases the cursor. Main thread (inside the processing pass and handlers).

#include <cstdint>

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
  ReceptionEngine& e_;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one owner of the received picture: the line store with its work plane,
// the sweep display's bitmap, the colour settings and view state that every
// drawing uses, and the single clear that every path which starts a new
// picture goes through. It owns the sweep counters of the shared
// ReceiverState (LineCount, SweepColumn, LinesInColumn) and PictureLoaded:
// they are set here and nowhere else. Main thread only.

#include <cstdint>

#include "picture/Bitmap24.h"
#include "picture/Dimensions.h"
#include "picture/LineStore.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

class ReceivedPicture {
 public:
  ReceivedPicture(ReceiverState& state, Seams& seams) : s_(state), seams_(seams) {
    DisplayBitmap.Fill(Rgb{0, 0, 0});
  }

  // Zeroes every stored line (and the work plane when asked), resets the
  // counters, the zoom and the loaded flag, and blackens the display. The
  // progress bar runs from `firstStep` to 100 under the text the caller set;
  // the caller shows and closes the progress window and holds Busy around it.
  void Clear(bool alsoWorkPlane, int firstStep);

  // The store holds `lineCount` lines taken from elsewhere (a file): the
  // sweep would go on right after them, and the picture counts as loaded.
  void TakeOverLines(int lineCount);

  // The sweep display's steps, in the order it takes them for one line.
  // Counters that something left outside their ranges are brought back in.
  void HoldCountersInRange();
  // The row the next received line goes into; LineCount moves on to the next
  // row, staying at the last one once the store is full.
  std::uint8_t* RowForNextLine();
  // One more line gathered into the display column under way.
  void LineGathered() { s_.LinesInColumn = s_.LinesInColumn + 1; }
  // The column is painted: the next one starts empty (and, short of the
  // right edge, one column further).
  void ColumnPainted(bool moveOn);
  // The lines gathered for the column under way are dropped (the drum speed
  // changed in the middle of it).
  void RestartColumn() { s_.LinesInColumn = 0; }

  // Back to the view as received, without rebuilding anything.
  void ResetUprightView();

  void Show() const {
    if (seams_.ShowDisplay) seams_.ShowDisplay();
  }

  LineStore Store;
  Bitmap24 DisplayBitmap{kDisplayWidth, kDisplayHeight};

  // Colour settings: a palette type and inversion.
  std::int32_t ColourType = 0;
  bool ColourInvert = false;

  // View state.
  int ZoomLevel = 0;
  int ViewOriginX = 0;
  int ViewOriginY = 0;
  bool UprightView = false;
  int UprightOffset = 0;

 private:
  ReceiverState& s_;
  Seams& seams_;
};

}  // namespace tarnwell

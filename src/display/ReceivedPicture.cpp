// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ReceivedPicture.h"
#include "picture/UiText.h"

#include <algorithm>
#include <cstring>

namespace tarnwell {

// Keeps the line store, the sweep counters and the display bitmap in step. A clear puts all three
// back to the start, and a loaded picture places the counters just behind its last line. For each
// received line the sweep first bounds the counters, then takes a row, and then either counts one
// more gathered line or ends the column.
void ReceivedPicture::Clear(bool alsoWorkPlane, int firstStep) {
  Progress& progress = *seams_.ProgressSeam;
  // Whole rows at a time, with events let through after each: the window and
  // the capture stay live and the clear takes milliseconds.
  for (int r = 0; r < kStoreRows; ++r) {
    std::memset(Store.Row(r), 0, kStoreColumns);
    if (alsoWorkPlane) std::memset(Store.WorkRow(r), 0, kStoreColumns);
    progress.LetEventsThrough();
    // The bar moves at every 114th row, beginning with firstStep at row 0.
    if (r % 114 == 0) progress.Step(firstStep + r * (100 - firstStep) / kStoreRows);
  }
  progress.SetText(UiText::tr("画面初期化中..."));
  progress.Step(100);

  s_.SweepColumn = 0;
  s_.LinesInColumn = 0;
  s_.LineCount = 0;
  s_.PictureLoaded = 0;
  ZoomLevel = 0;

  DisplayBitmap.Fill(Rgb{0, 0, 0});
  Show();
}

void ReceivedPicture::TakeOverLines(int lineCount) {
  lineCount = std::clamp(lineCount, 0, kStoreRows - 1);
  s_.LineCount = lineCount;
  // Three lines make one column: 100 lines give column 33 with 1 line gathered.
  s_.SweepColumn = lineCount / 3;
  s_.LinesInColumn = lineCount % 3;
  s_.PictureLoaded = 1;
}

void ReceivedPicture::HoldCountersInRange() {
  if (s_.LinesInColumn < 0 || s_.LinesInColumn > 2) s_.LinesInColumn = 0;
  s_.LineCount = std::clamp<std::int32_t>(s_.LineCount, 0, kStoreRows - 1);
  s_.SweepColumn = std::clamp<std::int32_t>(s_.SweepColumn, 0, kDisplayWidth - 1);
}

std::uint8_t* ReceivedPicture::RowForNextLine() {
  std::uint8_t* row = Store.Row(s_.LineCount);
  // At the last row the count stays, so further lines overwrite that row instead of running past
  // the store.
  if (s_.LineCount < kStoreRows - 1) s_.LineCount = s_.LineCount + 1;
  return row;
}

void ReceivedPicture::ColumnPainted(bool moveOn) {
  if (moveOn && s_.SweepColumn < kDisplayWidth - 1) s_.SweepColumn = s_.SweepColumn + 1;
  s_.LinesInColumn = 0;
}

void ReceivedPicture::ResetUprightView() {
  UprightView = false;
  UprightOffset = 0;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receiver without windows with the view controller on top, a picture of
// distinct levels and seams that record what the operator would see.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ReceptionEngine.h"
#include "support/FakeSeams.h"
#include "views/ViewControls.h"
#include "support/OwnedAccess.h"

namespace tarnwell::test {

// Puts a view controller on a receiver whose window calls go to recording fakes, so that tests act
// through the mouse and button handlers and read the outcome from the engine. SetUp connects the
// fakes and then creates the controller; LoadPattern can follow to supply a picture whose levels a
// test computes again with Level.
class RecordingProgress : public FakeProgress {
 public:
  void BringBack() override { ++BringBacks; }
  int BringBacks = 0;
};

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    e = std::make_unique<ReceptionEngine>();
    e->Window.Set(&progress, &messages, &text);
    e->Window.ShowDisplay = [this] { ++shows; };
    views = std::make_unique<ViewControls>(e->State, e->Picture, e->Controls, e->Window);
  }

  // A received picture whose every level tells its line and position.
  void LoadPattern(int lineCount = 2279) {
    // Fills the whole store whatever lineCount says, so rows past the count are not empty.
    for (int n = 0; n < kStoreRows; ++n)
      for (int k = 0; k < kStoreColumns; ++k) e->Picture.Store.Row(n)[k] = Level(n, k);
    test::Set(e->State.LineCount, lineCount);
    // Three lines make one display column: 2279 / 3 = 759.
    test::Set(e->State.SweepColumn, lineCount / 3);
  }
  // The levels wrap at 256. The unequal factors tell line and position apart: Level(100, 50) is
  // 1850 & 0xff = 58, while Level(50, 100) is 114.
  static std::uint8_t Level(int n, int k) { return static_cast<std::uint8_t>((n * 7 + k * 3 + (n * k) / 5) & 0xff); }

  std::vector<std::uint8_t> StoreCopy() const {
    const auto* d = e->Picture.Store.Data();
    return {d, d + static_cast<std::size_t>(kStoreRows) * kStoreColumns};
  }
  std::vector<std::uint8_t> DisplayCopy() const {
    const auto* d = e->Picture.DisplayBitmap.Data();
    return {d, d + static_cast<std::size_t>(e->Picture.DisplayBitmap.Stride()) * kDisplayHeight};
  }

  void Click(MouseButton b, int x, int y) {
    views->Image1MouseDown(b, x, y);
    views->Image1MouseUp(b, x, y);
  }
  void Drag(MouseButton b, int x0, int y0, int x1, int y1) {
    views->Image1MouseDown(b, x0, y0);
    views->Image1MouseUp(b, x1, y1);
  }

  const ButtonState& B(Button b) const { return e->Controls[b]; }
  int Level() const { return e->Picture.ZoomLevel; }
  int OX() const { return e->Picture.ViewOriginX; }
  int OY() const { return e->Picture.ViewOriginY; }

  // Declared before views, which works on this engine's members, and so destroyed after it.
  std::unique_ptr<ReceptionEngine> e;
  std::unique_ptr<ViewControls> views;
  RecordingProgress progress;
  FakeMessages messages;
  FakeTextPainter text;
  // Counts ShowDisplay calls; progress.Shows counts the progress window instead.
  int shows = 0;
};

}  // namespace tarnwell::test

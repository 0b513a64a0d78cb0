// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "picture/Palette.h"
#include "views/ViewTestFixture.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

using test::ViewFixture;
using enum MouseButton;

// Checks how clicks and drags on the display change zoom level, window origin and zoom centre. A
// left click enlarges up to level 2, a right click reduces, a middle click redraws, and a left
// drag moves the enlarged window. From level 0 to 2 a display pixel covers three, two and then one
// store cell each way, which is where most expected numbers come from. Other tests cover the
// button locks, releases that arrive during a redraw, the manual sync while sweeping and the armed
// automatic operation.
class ZoomPanTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    LoadPattern();
  }
};

// A click at level 0 with the zoom centre and the window origin it must lead to.
struct FirstClick {
  int x, y;
  int centreX, centreY;
  int ox, oy;
};

class FirstZoomTest : public ZoomPanTest, public ::testing::WithParamInterface<FirstClick> {};

TEST_P(FirstZoomTest, CentreAndOriginFromTheClick) {
  const FirstClick c = GetParam();
  Click(Left, c.x, c.y);
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(views->ZoomCentreX, c.centreX);
  EXPECT_EQ(views->ZoomCentreY, c.centreY);
  EXPECT_EQ(OX(), c.ox);
  EXPECT_EQ(OY(), c.oy);
  EXPECT_EQ(e->State.Busy, 0);
}

// The centre is kept within 253 to 506 and 166 to 333. The origin is worked out from the click
// itself as trunc(x * 1.5 - 380) and trunc(y * 1.5 - 250), with 0 as the lower end. A value above
// the limit of 380 or 250 becomes the limit less one: x = 508 gives 382 and so 379.
INSTANTIATE_TEST_SUITE_P(
    Positions, FirstZoomTest,
    ::testing::Values(FirstClick{507, 250, 506, 250, 380, 125},  // exactly the limit stays
                      FirstClick{508, 250, 506, 250, 379, 125},  // above it: one less
                      FirstClick{253, 166, 253, 166, 0, 0},      // 379.5 - 380 truncates to 0
                      FirstClick{100, 100, 253, 166, 0, 0},
                      FirstClick{759, 499, 506, 333, 379, 249},
                      FirstClick{400, 334, 400, 333, 220, 249},   // 501 - 250 is above 250
                      FirstClick{-40, 900, 253, 333, 0, 249}));   // released outside the image

TEST_F(ZoomPanTest, SecondClickCentresTheClickedPointOfTheLevel1View) {
  Click(Left, 100, 100);
  Click(Left, 380, 250);
  EXPECT_EQ(Level(), 2);
  // With the centre at 253, 166 after the first click: 2 * 380 + 3 * 253 - 1140 = 379, and below 2
  // * 250 + 3 * 166 - 750 = 248.
  EXPECT_EQ(OX(), 379);
  EXPECT_EQ(OY(), 248);
  // Level 2 shows the store one to one from the origin.
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(5, 7).r, Level(379 + 5, 1499 - (248 + 7)));
}

// The distance is press minus release, so a positive dx is a movement to the left.
struct Release {
  int dx, dy;
  bool drag;
};

class ClickOrDragTest : public ZoomPanTest, public ::testing::WithParamInterface<Release> {};

TEST_P(ClickOrDragTest, TenPixelsInEitherDirectionMakeADrag) {
  const Release r = GetParam();
  // At level 0 a click zooms in and a drag (not upright) does nothing.
  Drag(Left, 300, 300, 300 - r.dx, 300 - r.dy);
  EXPECT_EQ(Level(), r.drag ? 0 : 1);
  EXPECT_EQ(e->State.Busy, 0);
}

// Nine pixels in both directions at once are still a click; ten in one direction are enough for a
// drag, whatever the other one is.
INSTANTIATE_TEST_SUITE_P(Distances, ClickOrDragTest,
                         ::testing::Values(Release{9, 0, false}, Release{-9, 9, false}, Release{10, 0, true},
                                           Release{0, -10, true}, Release{-10, 3, true}));

TEST_F(ZoomPanTest, ZoomOutAtTheWholePictureChangesNothing) {
  const auto before = DisplayCopy();
  // An arbitrary mark: an origin computed anew would overwrite it.
  e->Picture.ViewOriginX = 77;
  Click(Right, 300, 300);
  EXPECT_EQ(Level(), 0);
  EXPECT_EQ(OX(), 77);
  EXPECT_EQ(e->State.Busy, 0);
  EXPECT_EQ(progress.Shows, 0);
  EXPECT_EQ(DisplayCopy(), before);
}

TEST_F(ZoomPanTest, ZoomInAtLevel2MovesTheOriginWithoutRedrawing) {
  Click(Left, 400, 300);
  Click(Left, 380, 250);
  const int shownBefore = shows;
  const auto before = DisplayCopy();
  const int showsBefore = progress.Shows;
  // The centre is still 400, 300 from the first click, because the step to level 2 did not change
  // it.
  Click(Left, 100, 50);
  EXPECT_EQ(Level(), 2);
  // 2 * 100 + 3 * 400 - 1140 and 2 * 50 + 3 * 300 - 750.
  EXPECT_EQ(OX(), 260);
  EXPECT_EQ(OY(), 250);
  EXPECT_EQ(DisplayCopy(), before);
  EXPECT_EQ(shows, shownBefore);
  EXPECT_EQ(progress.Shows, showsBefore);
  EXPECT_EQ(e->State.Busy, 0);

  // The next redraw shows the moved window, and the next drag starts from it.
  Click(Middle, 0, 0);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, 0).r, Level(260, 1499 - 250));
  // One store cell per pixel at level 2, so 10 pixels to the left make 260 + 10.
  Drag(Left, 300, 300, 290, 300);
  EXPECT_EQ(OX(), 270);
}

TEST_F(ZoomPanTest, MiddleClickRedrawsSilently) {
  Click(Left, 400, 300);
  // At level 1 a pixel is the mean of two by two cells. The origin is 220, 200, so pixel (0, 0)
  // takes rows 440 and 441 at positions 1099 and 1098. It turns pure white only if all four are
  // read.
  e->Picture.Store.Row(2 * OX())[1499 - 2 * OY()] = 255;
  e->Picture.Store.Row(2 * OX())[1498 - 2 * OY()] = 255;
  e->Picture.Store.Row(2 * OX() + 1)[1499 - 2 * OY()] = 255;
  e->Picture.Store.Row(2 * OX() + 1)[1498 - 2 * OY()] = 255;
  const int showsBefore = progress.Shows;
  Click(Middle, 10, 10);
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(progress.Shows, showsBefore);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, 0), (Rgb{255, 255, 255}));
}

TEST_F(ZoomPanTest, Level2DragPastTheEndStopsOneShort) {
  Click(Left, 700, 400);
  Click(Left, 700, 400);
  ASSERT_EQ(Level(), 2);
  // Set directly, one drag short of the limits 2280 - 760 = 1520 and 1500 - 500 = 1000.
  e->Picture.ViewOriginX = 1500;
  e->Picture.ViewOriginY = 990;
  Drag(Left, 300, 300, 280, 290);  // dx 20, dy 10: exactly the limits
  EXPECT_EQ(OX(), 1520);
  EXPECT_EQ(OY(), 1000);
  EXPECT_EQ(views->ZoomCentreX, (1520 + 300) / 3);
  EXPECT_EQ(views->ZoomCentreY, (1000 + 250) / 3);
  Drag(Left, 300, 300, 290, 290);  // one more step over
  // 1520 + 10 passes the limit and becomes 1519, not 1520; a value exactly on the limit was kept
  // above. The same rule turns 1010 into 999.
  EXPECT_EQ(OX(), 1519);
  EXPECT_EQ(OY(), 999);
  Drag(Left, 0, 0, 2000, 2000);  // far back
  EXPECT_EQ(OX(), 0);
  EXPECT_EQ(OY(), 0);
  EXPECT_EQ(progress.Texts.back(), "画像移動処理中...");
}

TEST_F(ZoomPanTest, Level1DragUsesTheTruncatedFactor) {
  Click(Left, 300, 200);
  ASSERT_EQ(views->ZoomCentreX, 300);
  // 15 * 0.6666666 truncates to 9 (exact two thirds would give 10).
  Drag(Left, 315, 200, 300, 215);
  EXPECT_EQ(views->ZoomCentreX, 309);
  EXPECT_EQ(views->ZoomCentreY, 191);
  EXPECT_EQ(OX(), 83);   // trunc(463.5) - 380
  EXPECT_EQ(OY(), 36);   // trunc(286.5) - 250
  // A movement of -666 leads far below the range, so the centre stops at its lower ends.
  Drag(Left, 0, 0, 1000, 1000);
  EXPECT_EQ(views->ZoomCentreX, 253);
  EXPECT_EQ(views->ZoomCentreY, 166);
  // Zooming out to level 1 from level 2 takes the origin from the centre.
  Click(Left, 380, 250);
  Click(Right, 0, 0);
  EXPECT_EQ(Level(), 1);
  // trunc(253 * 1.5 - 380) is 0; the origin used at level 2 plays no part.
  EXPECT_EQ(OX(), 0);
}

TEST_F(ZoomPanTest, DragWithAnotherButtonDoesNothing) {
  Click(Left, 400, 300);
  const int ox = OX();
  // As clicks these buttons would zoom out or redraw; 100 pixels of movement make them drags,
  // which count for the left button alone.
  Drag(Right, 400, 300, 300, 200);
  Drag(Middle, 400, 300, 300, 200);
  EXPECT_EQ(OX(), ox);
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(e->State.Busy, 0);
}

TEST_F(ZoomPanTest, ReceptionButtonsLockedWhileEnlarged) {
  // Auto control is not armed here (the guard would refuse); the buttons
  // show what it would be like.
  e->Controls[Button::SpeedButton3].Enabled = true;
  Click(Left, 400, 300);
  EXPECT_EQ(progress.Texts.back(), "画像拡大処理中...");
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3}) EXPECT_FALSE(B(b).Enabled);
  EXPECT_FALSE(B(Button::Button3).Down);
  for (Button b : {Button::Button1, Button::Button4, Button::Button8, Button::Button10, Button::Button11})
    EXPECT_TRUE(B(b).Enabled);
  // Now at level 2. The first right click below only gets back to level 1, so the buttons stay
  // locked until the second one.
  Click(Left, 400, 300);
  EXPECT_FALSE(B(Button::Button2).Enabled);
  Click(Right, 400, 300);
  EXPECT_EQ(progress.Texts.back(), "画像縮小処理中...");
  EXPECT_FALSE(B(Button::Button2).Enabled);
  Click(Right, 400, 300);
  EXPECT_EQ(Level(), 0);
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3, Button::Button11})
    EXPECT_TRUE(B(b).Enabled);
  EXPECT_FALSE(progress.Visible);
  EXPECT_EQ(e->State.Busy, 0);
}

TEST_F(ZoomPanTest, ButtonsLockedDuringTheRedraw) {
  bool seen = false;
  progress.OnEvents = [&] {
    // The fake calls this whenever the redraw lets events through. The flag limits the nested
    // release to one, which is why exactly one BringBack is expected.
    if (e->State.Busy && !seen) {
      seen = true;
      EXPECT_FALSE(B(Button::Button4).Enabled);
      EXPECT_FALSE(B(Button::Button2).Enabled);
      // A release during the redraw only brings the progress window back.
      views->Image1MouseUp(Left, 100, 100);
    }
  };
  Click(Left, 400, 300);
  EXPECT_TRUE(seen);
  EXPECT_EQ(progress.BringBacks, 1);
  // Level 1 and not 2: the nested release did not count as a second click.
  EXPECT_EQ(Level(), 1);
}

TEST_F(ZoomPanTest, ClickWhileSweepingWithoutSyncMakesTheManualSync) {
  test::Set(e->State.Sweeping, 1);
  e->State.SyncEnabled = 0;
  e->State.SyncPos = 3900;
  // The buttons start in the opposite state, so the checks below show that the sync itself changed
  // them.
  e->Controls[Button::SpeedButton1].Down = false;
  e->Controls[Button::Button3].Enabled = false;
  e->Controls[Button::SpeedButton3].Enabled = false;
  // A drag with the right button counts as well.
  Drag(Right, 700, 480, 650, 480);
  // 3900 + 160 = 4060 passes 4000, and 60 remains.
  EXPECT_EQ(e->State.PrevSyncPos, 3900 + 8 * 20 - 4000);
  EXPECT_EQ(e->State.SyncEnabled, 1);
  EXPECT_EQ(e->State.CaptureActive, 1);
  EXPECT_TRUE(B(Button::SpeedButton1).Down);
  EXPECT_TRUE(B(Button::Button3).Enabled);
  EXPECT_TRUE(B(Button::SpeedButton3).Enabled);
  EXPECT_EQ(Level(), 0);
  EXPECT_EQ(progress.Shows, 0);

  // With sync on, a click while sweeping does nothing.
  e->State.PrevSyncPos = 5;
  Click(Left, 100, 100);
  EXPECT_EQ(e->State.PrevSyncPos, 5);
  EXPECT_EQ(Level(), 0);
}

TEST_F(ZoomPanTest, ClicksWhileAutomaticOperationIsArmedDoNothing) {
  e->State.SyncEnabled = 0;
  // Arms one flag at a time with the other cleared, so each must block the clicks alone.
  // SyncEnabled staying 0 shows that no manual sync was made either.
  for (auto armed : {&ReceiverState::AutoControlArmed, &ReceiverState::AutoSaveArmed}) {
    test::Set(e->State.AutoControlArmed, 0);
    test::Set(e->State.AutoSaveArmed, 0);
    test::Set(e->State.*armed, 1);
    Click(Left, 400, 300);
    Drag(Left, 400, 300, 100, 100);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(e->State.SyncEnabled, 0);
    EXPECT_EQ(progress.Shows, 0);
  }
}

}  // namespace
}  // namespace tarnwell

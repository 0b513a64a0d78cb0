// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "views/PictureTurns.h"
#include "views/ViewTestFixture.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

using test::ViewFixture;
using enum MouseButton;

// Turns the stored picture upright with Button8Click and reverses it with Button11Click, then
// checks the line store itself as well as the display and the buttons. SetUp fills the store with
// a computed pattern and keeps a copy, and later contents are compared with that copy or with the
// pattern formula. The upright store holds 1500 received lines at a time, so drags move an offset
// and the store is rebuilt from there. The flip is tried with several line counts, on an empty
// screen and while the picture is upright.
class UprightTest : public ViewFixture {
 protected:
  // The base SetUp has to run first: it creates e, which LoadPattern and StoreCopy use.
  void SetUp() override {
    ViewFixture::SetUp();
    LoadPattern();
    received = StoreCopy();
  }
  // The store holds the band starting at received line u.
  void ExpectBand(int u) {
    const LineStore& L = e->Picture.Store;
    for (int k : {0, 1, 750, 1499})
      for (int i : {0, 1, 777, 1499}) ASSERT_EQ(L.Row(390 + k)[1499 - i], Level(u + i, k)) << k << " " << i;
    // The 1500 positions sit in the middle of 2280 rows, which leaves 390 zero rows on either
    // side. These four are the first and last row of both margins.
    for (int n : {0, 389, 1890, 2279})
      EXPECT_TRUE(std::all_of(L.Row(n), L.Row(n) + kStoreColumns, [](auto v) { return v == 0; }));
  }
  std::vector<std::uint8_t> received;
};

TEST_F(UprightTest, TurnsAndTurnsBackExactly) {
  views->Button8Click();
  EXPECT_TRUE(e->Picture.UprightView);
  EXPECT_EQ(e->Controls.Button8Caption(), "横表示");
  EXPECT_EQ(progress.Texts.back(), "処理中...");
  ExpectBand(0);
  // Received line 0 at the top, line starts at the left, black margins.
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(129, 250), (Rgb{0, 0, 0}));
  // A display column covers three store rows at level 0, so rows 390 to 1889 fill columns 130 to
  // 629. Columns 129 and 630 are the margin columns next to the picture.
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(630, 250), (Rgb{0, 0, 0}));
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3, Button::Button11})
    EXPECT_FALSE(B(b).Enabled);
  EXPECT_TRUE(B(Button::Button4).Enabled);

  // Whatever happens to the view in between, the received lines come back.
  Drag(Left, 300, 300, 300, 200);
  // The click enlarges to level 1, so the drag after it runs at that level; the right click
  // returns to level 0 before the picture is turned back.
  Click(Left, 400, 300);
  Drag(Left, 300, 300, 280, 250);
  Click(Right, 0, 0);
  views->Button8Click();
  EXPECT_FALSE(e->Picture.UprightView);
  EXPECT_EQ(e->Picture.UprightOffset, 0);
  EXPECT_EQ(e->Controls.Button8Caption(), "縦表示");
  EXPECT_TRUE(StoreCopy() == received);
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3, Button::Button11})
    EXPECT_TRUE(B(b).Enabled);
  EXPECT_EQ(e->State.Busy, 0);
}

TEST_F(UprightTest, ReceptionAndFlipStayLockedWhileUpright) {
  views->Button8Click();
  // Accepting at once in place of the dialog lets Button10Click run to its end without a window.
  views->ShowColourDialog = [this] { views->Colour.Button1Click(); };
  const std::function<void()> operations[] = {
      [this] { Click(Middle, 10, 10); },             // redraw at level 0
      [this] { Drag(Left, 300, 300, 300, 250); },    // band moved
      [this] { views->Button10Click(); },            // colours
      [this] { Click(Left, 300, 300); Click(Right, 300, 300); }};
  // A redraw disables buttons and enables them again afterwards, so the upright locks are checked
  // after every operation. The last one zooms in and out again and therefore also ends at level 0.
  for (const auto& operation : operations) {
    operation();
    for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3, Button::Button11})
      EXPECT_FALSE(B(b).Enabled);
    for (Button b : {Button::Button1, Button::Button4, Button::Button8, Button::Button10}) EXPECT_TRUE(B(b).Enabled);
    EXPECT_EQ(e->Controls.Button8Caption(), "横表示");
  }
  views->Button8Click();
  for (Button b : {Button::Button2, Button::Button3, Button::Button11}) EXPECT_TRUE(B(b).Enabled);
}

TEST_F(UprightTest, Level0DragsMoveTheBand) {
  views->Button8Click();
  Drag(Left, 300, 300, 300, 200);  // dy 100
  // One display pixel stands for three lines at level 0: 3 * 100 = 300.
  EXPECT_EQ(e->Picture.UprightOffset, 300);
  ExpectBand(300);
  Drag(Left, 300, 400, 300, 100);  // dy 300: stops at the end
  // 300 + 3 * 300 = 1200 is cut to 780, the last offset at which 1500 lines still fit into 2280.
  EXPECT_EQ(e->Picture.UprightOffset, 780);
  ExpectBand(780);
  Drag(Left, 300, 0, 300, 2000);  // far down: back to the start
  EXPECT_EQ(e->Picture.UprightOffset, 0);
  // Downward at the start: the band stays, the view is still rebuilt and redrawn.
  e->Picture.Store.Row(1000)[0] = 99;
  const int showsBefore = progress.Shows;
  Drag(Left, 300, 100, 300, 150);
  EXPECT_EQ(e->Picture.UprightOffset, 0);
  EXPECT_EQ(progress.Shows, showsBefore + 1);
  EXPECT_EQ(progress.Texts.back(), "画像移動処理中...");
  EXPECT_EQ(e->Picture.Store.Row(1000)[0], Level(1499, 610));
  ExpectBand(0);
  // A sideways drag at level 0 rebuilds the same band.
  Drag(Left, 300, 100, 200, 100);
  EXPECT_EQ(e->Picture.UprightOffset, 0);
}

TEST_F(UprightTest, Level1DragMovesBandAndWindow) {
  views->Button8Click();
  Click(Left, 380, 250);
  const int centreY = views->ZoomCentreY;
  Drag(Left, 300, 300, 300, 280);  // dy 20
  // At level 1 a pixel stands for two lines, so the band moves 2 * 20 = 40 while the window centre
  // moves by its own factor.
  EXPECT_EQ(e->Picture.UprightOffset, 40);
  EXPECT_EQ(views->ZoomCentreY, centreY + 13);  // trunc(20 * 0.6666666)
  ExpectBand(40);
}

TEST_F(UprightTest, Level2AtTheEndOfTheBandMovesTheWindowTwice) {
  views->Button8Click();
  Click(Left, 380, 250);
  Click(Left, 380, 250);
  ASSERT_EQ(Level(), 2);
  e->Picture.UprightOffset = 780;
  // 500 is far enough below the limit of 1000 that no clamping hides the second step.
  e->Picture.ViewOriginY = 500;
  Drag(Left, 300, 300, 300, 280);  // dy 20
  EXPECT_EQ(e->Picture.UprightOffset, 780);
  // The ordinary pan adds 20, and the 20 that the band could not move are added once more: 500 +
  // 20 + 20.
  EXPECT_EQ(OY(), 540);
  EXPECT_EQ(views->ZoomCentreY, (540 + 250) / 3);
  ExpectBand(780);
  // Short of the end only the ordinary pan moves the window.
  e->Picture.UprightOffset = 100;
  Drag(Left, 300, 300, 300, 280);
  EXPECT_EQ(e->Picture.UprightOffset, 120);
  EXPECT_EQ(OY(), 560);
}

TEST_F(UprightTest, EmptyScreenStaysAsReceived) {
  // The pattern stays in the store while both values say that nothing was received, so a turn
  // carried out anyway would show in the comparison.
  test::Set(e->State.SweepColumn, 0);
  test::Set(e->State.LineCount, 0);
  views->Button8Click();
  // Nothing to show, nothing changed: the store still holds its lines.
  EXPECT_TRUE(StoreCopy() == received);
  EXPECT_FALSE(e->Picture.UprightView);
  EXPECT_EQ(e->Controls.Button8Caption(), "縦表示");
  EXPECT_TRUE(B(Button::Button11).Enabled);
  EXPECT_EQ(progress.Shows, 0);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(400, 200), (Rgb{0, 0, 0}));
}

TEST_F(UprightTest, AutoSaveSurvivesAtTheWholePicture) {
  test::Set(e->State.AutoSaveArmed, 1);
  e->Controls[Button::SpeedButton3].Down = true;
  views->Button8Click();
  // Turning locks the button but neither disarms the automatic saving nor lifts the button.
  EXPECT_EQ(e->State.AutoSaveArmed, 1);
  EXPECT_TRUE(B(Button::SpeedButton3).Down);
  EXPECT_FALSE(B(Button::SpeedButton3).Enabled);
}

// The line count in the state and the number of lines the flip must cover. They differ for a
// loaded picture with a count of 0, where the whole store of 2280 lines is reversed.
struct FlipCase {
  int lineCount;
  int n;  // lines flipped
};

class FlipTest : public ViewFixture, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlipTest, ReversesLinesAndLevelsAndTwiceRestores) {
  const FlipCase c = GetParam();
  LoadPattern(c.lineCount);
  test::Set(e->State.PictureLoaded, 1);
  const auto before = StoreCopy();
  views->Button11Click();
  const LineStore& L = e->Picture.Store;
  // The flip is a half turn: the last line comes first and each line runs backwards. With n = 3,
  // row 0 starts with Level(2, 1499).
  for (int i : {0, 1, c.n / 2, c.n - 1})
    for (int k : {0, 1, 700, 1499}) ASSERT_EQ(L.Row(i)[k], Level(c.n - 1 - i, 1499 - k)) << i << " " << k;
  // LoadPattern filled these rows too, so zeros prove that the flip clears what lies past the
  // flipped lines. With n = 2280 the loop has nothing to check.
  for (int i = c.n; i < kStoreRows; ++i)
    ASSERT_TRUE(std::all_of(L.Row(i), L.Row(i) + kStoreColumns, [](auto v) { return v == 0; })) << i;
  EXPECT_EQ(e->State.LineCount, c.lineCount);
  EXPECT_EQ(progress.Texts.back(), "XY反転処理中...");
  EXPECT_FALSE(progress.Visible);
  for (Button b : {Button::Button2, Button::Button3, Button::Button11, Button::Button4}) EXPECT_TRUE(B(b).Enabled);
  EXPECT_FALSE(B(Button::SpeedButton3).Enabled);

  views->Button11Click();
  // The first flip cleared the rows after n for good, so the comparison stops there.
  const std::size_t kept = static_cast<std::size_t>(c.n) * kStoreColumns;
  const auto after = StoreCopy();
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + kept, before.begin()));
}

INSTANTIATE_TEST_SUITE_P(LineCounts, FlipTest,
                         ::testing::Values(FlipCase{3, 3}, FlipCase{0, 2280}, FlipCase{2279, 2279}));

TEST_F(ViewFixture, FlipOnAnEmptyScreenShowsBlackAndLeavesStoreAndButtons) {
  for (int k = 0; k < kStoreColumns; ++k) e->Picture.Store.Row(1)[k] = static_cast<std::uint8_t>(k);
  // Two lines do not fill a display column of three. SweepColumn and PictureLoaded are left alone,
  // unlike in FlipTest, where a loaded picture is flipped even with a count of 0.
  test::Set(e->State.LineCount, 2);
  // Disabled beforehand, so that a redraw enabling it again would be noticed.
  e->Controls[Button::Button4].Enabled = false;
  e->Picture.DisplayBitmap.Fill(Rgb{9, 9, 9});
  const auto before = StoreCopy();
  views->Button11Click();
  EXPECT_TRUE(StoreCopy() == before);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(10, 10), (Rgb{0, 0, 0}));
  EXPECT_FALSE(B(Button::Button4).Enabled);
  EXPECT_EQ(progress.Shows, 0);
}

TEST_F(UprightTest, FlipWhileUprightIsRefusedAndTheReceivedLinesComeBack) {
  views->Button8Click();
  const auto turned = StoreCopy();
  EXPECT_FALSE(B(Button::Button11).Enabled);
  // Even a click that reached the handler changes nothing.
  e->Controls[Button::Button11].Enabled = true;
  views->Button11Click();
  EXPECT_TRUE(StoreCopy() == turned);
  views->Button8Click();
  EXPECT_TRUE(StoreCopy() == received);
}

}  // namespace
}  // namespace tarnwell

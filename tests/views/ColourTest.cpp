// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "picture/Palette.h"
#include "views/RedrawView.h"
#include "views/ViewTestFixture.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

using test::ViewFixture;
using enum MouseButton;

// Exercises the colour dialog from its parts up to a full recolouring. The strip tests draw from
// the pending choice alone, the showing test checks how the picture's settings reach the dialog,
// and the ColourProcessingTest cases press Button10 with a scripted dialog in place of the real
// one. Those check what becomes of the picture, the display and the armed states, depending on the
// answer, the zoom level and automatic control.
struct StripCase {
  std::int32_t type;
  bool invert;
  // Levels expected in rows 0 and 78 with any inversion already applied, which is why the test
  // looks them up uninverted. Row 78 gives trunc(1 * 255 / 79) = 3, or 252 when inverted.
  int topLevel;
  int bottomLevel;
};

class StripTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTest, TopAndBottomRows) {
  const StripCase c = GetParam();
  ReceiverState state;
  Seams seams;
  auto picture = std::make_unique<ReceivedPicture>(state, seams);
  ColourChoice choice(*picture);
  choice.PendingType = c.type;
  choice.PendingInvert = c.invert;
  Bitmap24 strip(23, 79);
  choice.DrawStrip(strip);
  // The first and last columns, to show that the strip is filled across its width.
  for (int x : {0, 22}) {
    EXPECT_EQ(strip.Pixel(x, 0), PaletteColor(c.topLevel, c.type, false));
    EXPECT_EQ(strip.Pixel(x, 78), PaletteColor(c.bottomLevel, c.type, false));
  }
  // Row 39: trunc(40 * 255 / 79) = 129.
  EXPECT_EQ(strip.Pixel(11, 39), PaletteColor(129, c.type, c.invert));
}

INSTANTIATE_TEST_SUITE_P(Palettes, StripTest,
                         ::testing::Values(StripCase{Monotone, false, 255, 3}, StripCase{Monotone, true, 0, 252},
                                           StripCase{ColorTemperature, false, 255, 3},
                                           StripCase{BlueRay, true, 0, 252}));

TEST(ColourChoiceTest, ShowingTakesThePicturesSettings) {
  ReceiverState state;
  Seams seams;
  auto picture = std::make_unique<ReceivedPicture>(state, seams);
  ColourChoice choice(*picture);
  // Stored type and the radio button expected for it. Types 1 and 7 have no button of their own
  // and fall back to the first; type 1 comes right after button 3 was checked, so a stale choice
  // would show.
  const std::pair<std::int32_t, int> radios[] = {{0, 1}, {3, 2}, {2, 3}, {1, 1}, {7, 1}};
  for (auto [type, radio] : radios) {
    picture->ColourType = type;
    // Set for one type in the middle, so the flag must be seen both to come on and to go off
    // again.
    picture->ColourInvert = type == 3;
    choice.FormShow();
    EXPECT_EQ(choice.CheckedRadioButton(), radio) << type;
    EXPECT_EQ(choice.PendingInvert, type == 3);
  }
}

class ColourProcessingTest : public ViewFixture {
 protected:
  // The dialog as the operator uses it: pick, then OK or cancel.
  void Answer(std::int32_t type, bool invert, bool ok) {
    // The function runs later, when Button10Click opens the dialog, so the answer is captured by
    // value. It stays installed for further presses.
    views->ShowColourDialog = [this, type, invert, ok] {
      // FormShow has to come first: it loads the picture's settings and would overwrite picks made
      // before it.
      views->Colour.FormShow();
      if (type == Monotone) views->Colour.RadioButton1Click();
      if (type == ColorTemperature) views->Colour.RadioButton2Click();
      if (type == BlueRay) views->Colour.RadioButton3Click();
      views->Colour.CheckBox1Click(invert);
      if (ok) views->Colour.Button1Click(); else views->Colour.Button2Click();
    };
  }
};

TEST_F(ColourProcessingTest, CancelChangesNothing) {
  LoadPattern();
  Click(Middle, 0, 0);
  const auto shown = DisplayCopy();
  Answer(BlueRay, true, false);
  views->Button10Click();
  EXPECT_EQ(e->Picture.ColourType, 0);
  EXPECT_FALSE(e->Picture.ColourInvert);
  EXPECT_EQ(DisplayCopy(), shown);
  EXPECT_FALSE(views->Colour.Accepted);
}

TEST_F(ColourProcessingTest, OkWithAnEmptyScreenStoresAndShowsBlack) {
  // A colour other than black, so that the black pixel below proves a repaint.
  e->Picture.DisplayBitmap.Fill(Rgb{5, 5, 5});
  Answer(ColorTemperature, true, true);
  views->Button10Click();
  EXPECT_EQ(e->Picture.ColourType, ColorTemperature);
  EXPECT_TRUE(e->Picture.ColourInvert);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(300, 300), (Rgb{0, 0, 0}));
  EXPECT_EQ(progress.Shows, 0);
}

TEST_F(ColourProcessingTest, OkAtLevel2RedrawsTheSameWindow) {
  LoadPattern();
  Click(Left, 400, 300);
  Click(Left, 200, 100);
  // Kept from before the press, because recolouring must not move the window.
  const int ox = OX(), oy = OY();
  Answer(BlueRay, false, true);
  views->Button10Click();
  EXPECT_EQ(Level(), 2);
  EXPECT_EQ(OX(), ox);
  // Across the display the store's row number rises, while down it the column number falls from
  // 1499.
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(3, 4), PaletteColor(Level(ox + 3, 1499 - (oy + 4)), BlueRay, false));
  EXPECT_EQ(progress.Texts.back(), "色処理中...");
  EXPECT_TRUE(B(Button::Button10).Enabled);
  // Still enlarged: reception cannot start until the view is whole again.
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3}) EXPECT_FALSE(B(b).Enabled);
  EXPECT_EQ(e->State.Busy, 0);
}

TEST_F(ColourProcessingTest, AutoSaveStaysArmedAtLevel0Only) {
  LoadPattern();
  test::Set(e->State.AutoSaveArmed, 1);
  e->Controls[Button::SpeedButton3].Down = true;
  Answer(Monotone, true, true);
  views->Button10Click();
  EXPECT_EQ(e->State.AutoSaveArmed, 1);
  // The button stays pressed while disabled, matching the state that is still armed.
  EXPECT_TRUE(B(Button::SpeedButton3).Down);
  EXPECT_FALSE(B(Button::SpeedButton3).Enabled);

  // Enlarged, the same operation releases it.
  test::Set(e->State.AutoSaveArmed, 0);
  Click(Left, 400, 300);
  test::Set(e->State.AutoSaveArmed, 1);
  e->Controls[Button::SpeedButton3].Down = true;
  views->Button10Click();
  EXPECT_EQ(e->State.AutoSaveArmed, 0);
  EXPECT_FALSE(B(Button::SpeedButton3).Down);
}

TEST_F(ColourProcessingTest, UnderAutomaticControlTheColoursWaitForTheNextDrawing) {
  LoadPattern();
  test::Set(e->State.AutoControlArmed, 1);
  const auto shown = DisplayCopy();
  Answer(BlueRay, false, true);
  views->Button10Click();
  EXPECT_EQ(e->Picture.ColourType, BlueRay);
  // The new type is stored, yet no pixel changes and automatic control stays armed.
  EXPECT_EQ(DisplayCopy(), shown);
  EXPECT_EQ(e->State.AutoControlArmed, 1);
}

}  // namespace
}  // namespace tarnwell

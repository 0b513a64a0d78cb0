// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "picture/Palette.h"
#include "support/FakeSeams.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

using test::FakeMessages;
using test::FakeProgress;

// Levels that differ along the line and from line to line, so that a picture
// turned, mirrored or shifted by a line does not match.
std::uint8_t PatternLevel(int n, int k) { return static_cast<std::uint8_t>((n * 7 + k * 3 + n / 256) % 256); }

void FillPattern(std::uint8_t* plane, int lines) {
  for (int n = 0; n < lines; ++n) {
    for (int k = 0; k < kStoreColumns; ++k) plane[n * kStoreColumns + k] = PatternLevel(n, k);
  }
}

// Pixel (x = k, y = n) is the colour of level k of line n; every pixel checked.
void ExpectPrintPicture(const Bitmap24& picture, const std::uint8_t* plane, std::int32_t type, bool invert) {
  // A wrong size ends this check at once, because the loops read pixels up to the last row and
  // column.
  ASSERT_EQ(picture.Width(), 1500);
  ASSERT_EQ(picture.Height(), 2280);
  // A picture has 1500 * 2280 = 3420000 pixels, so plain comparisons are used and both loops stop
  // after five reports. One wrong line would otherwise flood the output.
  int wrong = 0;
  for (int n = 0; n < kStoreRows && wrong < 5; ++n) {
    for (int k = 0; k < kStoreColumns && wrong < 5; ++k) {
      const Rgb want = PaletteColor(plane[n * kStoreColumns + k], type, invert);
      const Rgb got = picture.Pixel(k, n);
      if (got.r != want.r || got.g != want.g || got.b != want.b) {
        ADD_FAILURE() << "pixel x=" << k << " y=" << n;
        ++wrong;
      }
    }
  }
}

// One way to colour and fill the plane: the palette, whether it is inverted, and how many lines
// carry the pattern.
struct PictureCase {
  std::int32_t type;
  bool invert;
  int receivedLines;  // lines after these stay at level 0
};

class PrintPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PrintPictureTest, EveryPixelIsItsLineAndLevelInTheChosenColours) {
  const PictureCase c = GetParam();
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(kStoreRows) * kStoreColumns, 0);
  FillPattern(plane.data(), c.receivedLines);
  // Distinct corners: line 0 must be the top row and level 0 the left edge.
  if (c.receivedLines == kStoreRows) {
    plane[0] = 10;
    plane[kStoreColumns - 1] = 20;
    plane[(kStoreRows - 1) * kStoreColumns] = 30;
    plane[kStoreRows * kStoreColumns - 1] = 40;
  }

  Bitmap24 picture;
  SilentProgress progress;
  BuildPrintPicture(plane.data(), c.type, c.invert, picture, progress);
  ExpectPrintPicture(picture, plane.data(), c.type, c.invert);

  const auto colour = [&](int level) { return PaletteColor(level, c.type, c.invert); };
  if (c.receivedLines == kStoreRows) {
    // These reads use fixed coordinates and levels, so they pin the orientation without relying on
    // the index arithmetic shared by the pattern and the full comparison.
    EXPECT_EQ(picture.Pixel(0, 0).g, colour(10).g);
    EXPECT_EQ(picture.Pixel(1499, 0).g, colour(20).g);
    EXPECT_EQ(picture.Pixel(0, 2279).g, colour(30).g);
    EXPECT_EQ(picture.Pixel(1499, 2279).g, colour(40).g);
  } else {
    // Lines not received print in the colour of level 0.
    const Rgb zero = picture.Pixel(750, 2279);
    EXPECT_EQ(zero.r, colour(0).r);
    EXPECT_EQ(zero.g, colour(0).g);
    EXPECT_EQ(zero.b, colour(0).b);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ColoursAndLengths, PrintPictureTest,
    ::testing::Values(PictureCase{Monotone, false, kStoreRows}, PictureCase{Monotone, true, kStoreRows},
                      PictureCase{BlueRay, false, kStoreRows}, PictureCase{ColorTemperature, true, kStoreRows},
                      // 100 lines: black below in Monotone, white when inverted
                      PictureCase{Monotone, false, 100}, PictureCase{Monotone, true, 100}));

// 2280 lines in 20 steps of 5 percent make 114 lines a step. The bar therefore goes 0, 5, up to 95
// and is not set to 100, while events run at least once per line.
TEST(PrintPicture, BarMovesEvery114LinesAndEventsRunAfterEveryLine) {
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(kStoreRows) * kStoreColumns, 0);
  Bitmap24 picture;
  FakeProgress progress;
  BuildPrintPicture(plane.data(), Monotone, false, picture, progress);
  std::vector<int> want;
  for (int p = 0; p < 100; p += 5) want.push_back(p);
  EXPECT_EQ(progress.Steps, want);
  EXPECT_GE(progress.EventPasses, kStoreRows);
}

// A printer that answers from a script and writes what happens, in order,
// into one log shared with the lock.
class FakePrinter : public Printer {
 public:
  // The log and the progress window are held by reference and must outlive the printer.
  explicit FakePrinter(std::vector<std::string>& log, const FakeProgress& progress)
      : log_(log), progress_(progress) {}

  bool ChoosePrinter() override {
    log_.push_back("dialog");
    return Accept;
  }
  // The text is set only on failure, as a printing system would leave it for ErrorText.
  bool BeginDocument() override {
    log_.push_back("begin");
    if (!BeginOk) Error = FailText;
    return BeginOk;
  }
  // Size and two opposite corners are noted during the call, so the picture itself need not be
  // kept. The corner reads expect the full 1500 x 2280.
  bool DrawPicture(const Bitmap24& picture) override {
    log_.push_back("draw");
    DrawnWidth = picture.Width();
    DrawnHeight = picture.Height();
    DrawnTopLeft = picture.Pixel(0, 0);
    DrawnBottomRight = picture.Pixel(1499, 2279);
    if (!DrawOk) Error = FailText;
    return DrawOk;
  }
  bool EndDocument() override {
    // The entry changes if the progress window is still up, so the plain log comparisons also
    // catch a document ended too early.
    log_.push_back(progress_.Visible ? "end (progress still shown)" : "end");
    // Ending a document after a failure leaves a vaguer reason behind.
    if (!EndOk) Error = FailText;
    else if (!DrawOk) Error = "job aborted";
    return EndOk;
  }
  std::string ErrorText() const override { return Error; }

  // The script: by default each step succeeds. Clearing one flag makes that step fail with
  // FailText, and an empty FailText plays a system that gives no reason.
  bool Accept = true;
  bool BeginOk = true;
  bool DrawOk = true;
  bool EndOk = true;
  std::string FailText;
  std::string Error;
  int DrawnWidth = 0;
  int DrawnHeight = 0;
  Rgb DrawnTopLeft;
  Rgb DrawnBottomRight;

 private:
  std::vector<std::string>& log_;
  const FakeProgress& progress_;
};

// The printer and the lock write into the same log_, which makes their order visible. log_ and
// progress_ are declared before printer_ because it is built with references to them.
class PrintButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seams_.Set(&progress_, &messages_, nullptr);
    lock_.Lock = [this] {
      log_.push_back("lock");
      return true;
    };
    lock_.Unlock = [this] { log_.push_back("unlock"); };
  }

  std::vector<std::string> log_;
  FakeProgress progress_;
  FakeMessages messages_;
  Seams seams_;
  ReceiverState state_;
  ReceivedPicture picture_{state_, seams_};
  PrintLock lock_;
  FakePrinter printer_{log_, progress_};
};

// The dialog comes before the lock, so a cancel leaves nothing to unlock and shows neither
// progress nor an error.
TEST_F(PrintButtonTest, CancelledDialogDoesNothing) {
  printer_.Accept = false;
  EXPECT_FALSE(PrintReceivedPicture(picture_, printer_, seams_, lock_));
  EXPECT_EQ(log_, (std::vector<std::string>{"dialog"}));
  EXPECT_EQ(progress_.Shows, 0);
  EXPECT_TRUE(messages_.Errors.empty());
  EXPECT_EQ(messages_.Beeps, 0);
}

TEST_F(PrintButtonTest, PrintsTheStoreUnderTheLockAndEndsTheDocumentAfterTheProgressWindow) {
  picture_.Store.Row(0)[0] = 200;
  picture_.Store.Row(2279)[1499] = 100;
  picture_.ColourInvert = true;
  EXPECT_TRUE(PrintReceivedPicture(picture_, printer_, seams_, lock_));
  // The document is ended before the window is unlocked, and the lock is held from before the
  // document begins.
  EXPECT_EQ(log_, (std::vector<std::string>{"dialog", "lock", "begin", "draw", "end", "unlock"}));
  EXPECT_EQ(printer_.DrawnWidth, 1500);
  EXPECT_EQ(printer_.DrawnHeight, 2280);
  // Inverted Monotone turns level v into 255 - v: 200 becomes 55 and 100 becomes 155.
  EXPECT_EQ(printer_.DrawnTopLeft.g, 55);
  EXPECT_EQ(printer_.DrawnBottomRight.g, 155);
  EXPECT_EQ(progress_.Texts, (std::vector<std::string>{"印刷用データを処理中...", "画像をプリンタへ出力中..."}));
  EXPECT_EQ(progress_.Closes, 1);
  EXPECT_TRUE(messages_.Errors.empty());
}

// The two planes get different values in the same place, so green 90 proves that the work plane
// was read and not the store with its 200.
TEST_F(PrintButtonTest, UprightViewPrintsTheLinesAsReceivedFromTheWorkPlane) {
  picture_.Store.Row(0)[0] = 200;
  picture_.Store.WorkRow(0)[0] = 90;
  picture_.UprightView = true;
  EXPECT_TRUE(PrintReceivedPicture(picture_, printer_, seams_, lock_));
  EXPECT_EQ(printer_.DrawnTopLeft.g, 90);
}

// One scripted failure: which steps succeed, the text the printer leaves, the calls expected in
// the log and the message the user should see.
struct FailureCase {
  const char* name;
  bool beginOk, drawOk, endOk;
  std::string failText;
  std::vector<std::string> log;
  std::string shown;
};

class PrintFailureTest : public PrintButtonTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever step fails, the call returns false, shows exactly one message with one beep and gives
// the lock back. A document that was begun is ended even if drawing failed.
TEST_P(PrintFailureTest, ReportsThePrintingSystemsTextEndsTheDocumentAndUnlocks) {
  const FailureCase& c = GetParam();
  printer_.BeginOk = c.beginOk;
  printer_.DrawOk = c.drawOk;
  printer_.EndOk = c.endOk;
  printer_.FailText = c.failText;
  EXPECT_FALSE(PrintReceivedPicture(picture_, printer_, seams_, lock_));
  EXPECT_EQ(log_, c.log);
  EXPECT_EQ(messages_.Errors, (std::vector<std::string>{c.shown}));
  EXPECT_EQ(messages_.Beeps, 1);
  EXPECT_FALSE(progress_.Visible);
  // Equal counts also hold if the progress window was never opened, so this fits the case that
  // fails at the beginning.
  EXPECT_EQ(progress_.Shows, progress_.Closes);
}

// In the Draw case ending succeeds and the fake then replaces the reason with "job aborted". The
// expected message is met only if the text is read before the document is ended.
INSTANTIATE_TEST_SUITE_P(
    Steps, PrintFailureTest,
    ::testing::Values(
        // Not begun: nothing to end, nothing painted.
        FailureCase{"Begin", false, true, true, "No default destination.",
                    {"dialog", "lock", "begin", "unlock"}, "No default destination."},
        // The reason of the drawing failure, not what ending left behind.
        FailureCase{"Draw", true, false, true, "Unable to write print data",
                    {"dialog", "lock", "begin", "draw", "end", "unlock"}, "Unable to write print data"},
        FailureCase{"End", true, true, false, "Destination \"Q\" is not accepting jobs.",
                    {"dialog", "lock", "begin", "draw", "end", "unlock"},
                    "Destination \"Q\" is not accepting jobs."},
        // No text from the printing system: our own.
        FailureCase{"NoText", true, true, false, "", {"dialog", "lock", "begin", "draw", "end", "unlock"},
                    "印刷できませんでした"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// With the receive controls' own lock: automatic operation armed before
// printing is still armed after it, the buttons are locked meanwhile, and
// afterwards they come back as automatic operation asks (the picture buttons
// stay locked while a start signal is awaited), not all enabled.
TEST(PrintWithWindowLock, KeepsAutomaticOperationAndGivesTheButtonsBackFromTheState) {
  ReceptionEngine engine;
  FakeProgress progress;
  FakeMessages messages;
  engine.Window.Set(&progress, &messages, nullptr);
  ReceiveControls& controls = engine.Controls;
  test::Set(engine.State.AutoControlArmed, 1);
  test::Set(engine.State.AutoSaveArmed, 1);
  // Both buttons are put down and SpeedButton3 is enabled by hand, to match the two armed flags
  // set above.
  controls[Button::Button3].Down = true;
  controls[Button::SpeedButton3].Down = true;
  controls[Button::SpeedButton3].Enabled = true;

  std::vector<std::string> log;
  FakePrinter printer(log, progress);
  bool busyWhileDrawing = false;
  std::vector<bool> enabledWhileDrawing;
  // Samples are taken only while "begin" is the last log entry, which is after the document has
  // begun and before DrawPicture is called. The list is cleared on each pass, so it holds the
  // eleven buttons of the latest one.
  progress.OnEvents = [&] {
    if (log.empty() || log.back() != "begin") return;
    busyWhileDrawing = engine.State.Busy != 0;
    enabledWhileDrawing.clear();
    for (Button b : {Button::Button1, Button::Button2, Button::Button3, Button::SpeedButton3, Button::Button4,
                     Button::Button5, Button::Button6, Button::Button7, Button::Button8, Button::Button10,
                     Button::Button11}) {
      enabledWhileDrawing.push_back(controls[b].Enabled);
    }
  };
  EXPECT_TRUE(PrintReceivedPicture(engine.Picture, printer, engine.Window, PrintLockOf(controls)));

  EXPECT_TRUE(busyWhileDrawing);
  // Eleven false values are expected, one for each button listed in the callback. An empty list,
  // meaning that no event ran in that stretch, fails as well.
  EXPECT_EQ(enabledWhileDrawing, std::vector<bool>(11, false));
  EXPECT_EQ(engine.State.Busy, 0);
  // Printing must not disarm anything: the flags and the pressed buttons are as they were before,
  // whereas the export lock clears them.
  EXPECT_EQ(engine.State.AutoControlArmed, 1);
  EXPECT_EQ(engine.State.AutoSaveArmed, 1);
  EXPECT_TRUE(controls[Button::Button3].Down);
  EXPECT_TRUE(controls[Button::SpeedButton3].Down);
  // With automatic operation still armed, these three come back enabled and the eight below stay
  // disabled; together they are the eleven sampled while printing.
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3}) {
    EXPECT_TRUE(controls[b].Enabled) << static_cast<int>(b);
  }
  for (Button b : {Button::Button1, Button::Button4, Button::Button5, Button::Button6, Button::Button7,
                   Button::Button8, Button::Button10, Button::Button11}) {
    EXPECT_FALSE(controls[b].Enabled) << static_cast<int>(b);
  }
  EXPECT_FALSE(progress.Visible);
}

}  // namespace
}  // namespace tarnwell

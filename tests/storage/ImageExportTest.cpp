// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ImageExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "picture/Palette.h"
#include "support/FakeSeams.h"
#include "support/ImageReadBack.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Checks how the export dialog holds a pending choice and how ExportPicture turns a received
// picture into a file or a clipboard bitmap. The dialog edits a Pending copy, which reaches the
// caller's fields through Accept. The fixture supplies a scratch folder, a picture of known greys
// and a lock that logs its calls, so the tests can check pixels as well as the order of lock,
// progress window, unlock and message. Sized exports read the stored lines under the lock, while
// size 0 sends out the display bitmap without it. The last test uses the lock made from the
// receive controls.
TEST(ExportDialogState, PendingChoiceRules) {
  ExportChoice fields;  // program start: clipboard off, 横, display image
  ExportDialogState dialog(fields);
  // Size 0 is the display image, which has no orientation to choose, so the choice stays disabled
  // until another size is picked.
  EXPECT_FALSE(dialog.OrientationEnabled());

  // The orientation follows the view shown at every opening.
  dialog.Open(true);
  EXPECT_TRUE(dialog.Pending.ExportVertical);
  EXPECT_FALSE(dialog.Accepted);
  dialog.ChooseSize(3);
  EXPECT_TRUE(dialog.OrientationEnabled());
  dialog.ChooseClipboard(true);
  dialog.Cancel();
  // Cancel leaves the fields, and the dialog keeps what was chosen in it.
  EXPECT_EQ(fields.ExportSize, 0);
  EXPECT_FALSE(fields.ExportToClipboard);
  EXPECT_EQ(dialog.Pending.ExportSize, 3);
  EXPECT_TRUE(dialog.Pending.ExportToClipboard);

  // Size 3 survives both the cancel and this reopening, while the orientation is set again from
  // the argument.
  dialog.Open(false);
  EXPECT_FALSE(dialog.Pending.ExportVertical);
  EXPECT_EQ(dialog.Pending.ExportSize, 3);
  dialog.ChooseOrientation(true);
  dialog.Accept(fields);
  EXPECT_TRUE(dialog.Accepted);
  EXPECT_EQ(fields.ExportSize, 3);
  EXPECT_TRUE(fields.ExportVertical);
  EXPECT_TRUE(fields.ExportToClipboard);

  // Reopening clears the accepted flag: the title-bar close is a cancel.
  dialog.Open(false);
  EXPECT_FALSE(dialog.Accepted);
  dialog.ChooseSize(0);
  EXPECT_FALSE(dialog.OrientationEnabled());
}

// state_ and seams_ are declared before picture_, so they exist when it is built and are destroyed
// after it.
class ImageExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs apart. Removing the folder first clears
    // what an earlier process with the same id may have left.
    folder_ = fs::path(::testing::TempDir()) /
              ("image-export-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    seams_.Set(&progress_, &messages_, nullptr);
    picture_ = std::make_unique<ReceivedPicture>(state_, seams_);
    // Line r is level r % 250 everywhere: columns of known greys.
    for (int r = 0; r < kStoreRows; ++r) std::memset(picture_->Store.Row(r), r % 250, kStoreColumns);
    // Three unequal channels, unlike the greys of the store, tell the display bitmap from a
    // picture built out of the lines.
    picture_->DisplayBitmap.Fill(Rgb{10, 120, 230});
    // The lock must be taken before the progress window appears and given back after it has
    // closed, so both callbacks expect it hidden.
    lock_.Lock = [this] {
      events_.push_back("lock");
      EXPECT_FALSE(progress_.Visible);
      return true;
    };
    lock_.Unlock = [this] {
      events_.push_back("unlock");
      EXPECT_FALSE(progress_.Visible);
    };
  }
  void TearDown() override { fs::remove_all(folder_); }

  // This fills in the destination and creates nothing on disk, so a name such as gone/chart.bmp
  // points into a folder that does not exist.
  ExportDestination File(const char* name, PictureFormat format) const {
    ExportDestination d;
    d.Path = (folder_ / name).string();
    d.Format = format;
    return d;
  }

  fs::path folder_;
  ReceiverState state_;
  Seams seams_;
  test::FakeProgress progress_;
  test::FakeMessages messages_;
  std::unique_ptr<ReceivedPicture> picture_;
  ExportLock lock_;
  std::vector<std::string> events_;
};

// A count of 0 stands for the full store of 2280 lines, not for an empty picture. At size 1 three
// lines make one column, so the width is 2280 / 3 = 760 and the height 1500 / 3 = 500.
TEST_F(ImageExportTest, LineCountZeroExportsTheWholeStoreUnderTheLock) {
  test::Set(state_.LineCount, 0);
  // The filter entry decides the format, not the name.
  const ExportDestination to = File("chart.png", PictureFormat::Bmp);
  EXPECT_EQ(ExportPicture(state_, *picture_, {false, false, 1}, to, seams_, lock_), ExportResult::Exported);
  // The export only read the count: the next received line still goes to row 0.
  EXPECT_EQ(state_.LineCount, 0);
  const test::ReadBackImage image = test::ReadImageBack(to.Path);
  ASSERT_TRUE(image.Ok) << image.Error;
  EXPECT_EQ(image.Format, "BMP3");
  EXPECT_EQ(image.Width, 760);
  EXPECT_EQ(image.Height, 500);
  EXPECT_EQ(image.Pixel(100, 250).g, (300 % 250 + 301 % 250 + 302 % 250) / 3);
  EXPECT_EQ(events_, (std::vector<std::string>{"lock", "unlock"}));
  // One progress window serves both steps: its text changes, and it closes once.
  EXPECT_EQ(progress_.Texts, (std::vector<std::string>{"保存データ処理中...", "保存中..."}));
  EXPECT_EQ(progress_.Closes, 1);
  EXPECT_EQ(state_.Busy, 0);
  EXPECT_TRUE(messages_.Errors.empty());
}

TEST_F(ImageExportTest, DisplayImageGoesOutAsShownWithoutLock) {
  test::Set(state_.LineCount, 599);
  const ExportDestination to = File("shown.bmp", PictureFormat::Jpeg);
  // Size and orientation choices do not apply to the display image.
  EXPECT_EQ(ExportPicture(state_, *picture_, {false, true, 0}, to, seams_, lock_), ExportResult::Exported);
  const test::ReadBackImage image = test::ReadImageBack(to.Path);
  ASSERT_TRUE(image.Ok) << image.Error;
  EXPECT_EQ(image.Format, "JPEG");
  EXPECT_EQ(image.Width, 760);
  EXPECT_EQ(image.Height, 500);
  // JPEG is lossy, so a small mean difference is allowed; the greys of the store would lie far
  // outside it.
  EXPECT_LE(test::MeanDifference(image, picture_->DisplayBitmap), 2.0);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(progress_.Shows, 0);
  EXPECT_EQ(state_.LineCount, 599);
}

TEST_F(ImageExportTest, ClipboardGetsThePictureAndNoFileIsWritten) {
  test::Set(state_.LineCount, 599);
  std::vector<std::pair<int, int>> copied;
  ExportDestination to;
  to.Clipboard = [&](const Bitmap24& b) { copied.emplace_back(b.Width(), b.Height()); };
  EXPECT_EQ(ExportPicture(state_, *picture_, {true, true, 1}, to, seams_, lock_), ExportResult::Exported);
  EXPECT_EQ(ExportPicture(state_, *picture_, {true, false, 0}, to, seams_, lock_), ExportResult::Exported);
  // Count 599 gives 600 lines: upright at size 1 that is 1500 / 3 = 500 wide and 600 / 3 = 200
  // high. The second export has size 0 and keeps the 760 x 500 of the display bitmap.
  EXPECT_EQ(copied, (std::vector<std::pair<int, int>>{{500, 200}, {760, 500}}));
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ImageExportTest, WhileUprightIsShownTheLinesComeFromTheWorkPlane) {
  // The store holds the upright form; the work plane the lines as received.
  for (int r = 0; r < kStoreRows; ++r) {
    std::memset(picture_->Store.Row(r), 0, kStoreColumns);
    std::memset(picture_->Store.WorkRow(r), 200, kStoreColumns);
  }
  picture_->Store.WorkRow(0)[0] = 17;
  picture_->UprightView = true;
  test::Set(state_.LineCount, 10);
  Bitmap24 copied;
  ExportDestination to;
  to.Clipboard = [&](const Bitmap24& b) { copied = b; };
  ExportPicture(state_, *picture_, {true, true, 3}, to, seams_, lock_);
  // Size 3 keeps one pixel for each level and line, and count 10 gives 11 lines. The size is
  // asserted first because the pixel reads below depend on it.
  ASSERT_EQ(copied.Width(), 1500);
  ASSERT_EQ(copied.Height(), 11);
  EXPECT_EQ(copied.Pixel(0, 0), (Rgb{17, 17, 17}));
  EXPECT_EQ(copied.Pixel(1499, 10), (Rgb{200, 200, 200}));
}

TEST_F(ImageExportTest, FailuresAreToldAfterTheWindowIsUnlocked) {
  struct Case {
    int LineCount;
    ExportDestination To;
    std::int32_t Size;
    ExportResult Result;
    std::string Text;
  };
  const ExportDestination missing = File("gone/chart.bmp", PictureFormat::Bmp);
  const Case cases[] = {
      {300, missing, 2, ExportResult::WriteFailed, missing.Path},
      {300, missing, 0, ExportResult::WriteFailed, missing.Path},
      // One line is no column at 3 x 3.
      {1, File("tiny.jpg", PictureFormat::Jpeg), 1, ExportResult::NoColumns, ExportNoColumnsText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    messages_.Errors.clear();
    events_.clear();
    test::Set(state_.LineCount, c.LineCount);
    const bool sized = c.Size != 0;
    // This replaces the fixture's callback: an error already present here would have been shown
    // while the window was still locked.
    lock_.Unlock = [&] {
      EXPECT_TRUE(messages_.Errors.empty());
      events_.push_back("unlock");
    };
    EXPECT_EQ(ExportPicture(state_, *picture_, {false, false, c.Size}, c.To, seams_, lock_), c.Result);
    ASSERT_EQ(messages_.Errors.size(), 1u);
    EXPECT_NE(messages_.Errors[0].find(c.Text), std::string::npos) << messages_.Errors[0];
    // A sized export logs lock and unlock even when it fails; size 0 logs neither.
    EXPECT_EQ(events_.size(), sized ? 2u : 0u);
    EXPECT_FALSE(progress_.Visible);
    EXPECT_EQ(state_.Busy, 0);
    EXPECT_EQ(state_.LineCount, c.LineCount);
  }
  // Errors is cleared for each case but Beeps is not, so the three failures add up.
  EXPECT_EQ(messages_.Beeps, 3);
  EXPECT_TRUE(fs::is_empty(folder_));
}

// Unlike the print lock, which keeps automatic operation armed, this lock ends with both flags at
// 0 and both buttons up.
TEST(ExportLockOf, ReleasesAutomaticOperationAndLeavesAutoSaveDisabled) {
  auto engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *engine;
  test::FakeProgress progress;
  test::FakeMessages messages;
  e.Window.Set(&progress, &messages, nullptr);
  test::Set(e.State.AutoControlArmed, 1);
  test::Set(e.State.AutoSaveArmed, 1);
  e.Controls[Button::Button3].Down = true;
  e.Controls[Button::SpeedButton3].Down = true;
  test::Set(e.State.LineCount, 30);
  bool lockedWhileBuilding = false;
  // Events run while the picture is being built, and one pass that finds Button6 disabled is
  // enough, so the result is or-ed together.
  progress.OnEvents = [&] { lockedWhileBuilding = lockedWhileBuilding || !e.Controls[Button::Button6].Enabled; };
  ExportDestination to;
  to.Clipboard = [](const Bitmap24&) {};
  ASSERT_EQ(ExportPicture(e.State, e.Picture, {true, false, 2}, to, e.Window, ExportLockOf(e.Controls)),
            ExportResult::Exported);
  EXPECT_TRUE(lockedWhileBuilding);
  EXPECT_EQ(e.State.AutoControlArmed, 0);
  EXPECT_EQ(e.State.AutoSaveArmed, 0);
  EXPECT_FALSE(e.Controls[Button::Button3].Down);
  EXPECT_FALSE(e.Controls[Button::SpeedButton3].Down);
  for (Button b : {Button::Button1, Button::Button2, Button::Button3, Button::Button4, Button::Button5, Button::Button6,
                   Button::Button7, Button::Button8, Button::Button10, Button::Button11}) {
    EXPECT_TRUE(e.Controls[b].Enabled) << static_cast<int>(b);
  }
  // SpeedButton3 is the exception to the loop above: it stays disabled after the export.
  EXPECT_FALSE(e.Controls[Button::SpeedButton3].Enabled);
  EXPECT_EQ(e.State.Busy, 0);
  EXPECT_FALSE(progress.Visible);
}

}  // namespace
}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sequences of an operator's and a transmitter's events through one
// receiver, each of which once lost a received picture: an export before
// anything was received, a data save while the view is turned, a second
// chart after the first filled the width, the view buttons pressed before the
// first column was painted, settings far outside their ranges, and an
// automatic save into a folder that went away. Every line received must end
// up where it belongs, and in the file saved afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "settings/SettingsFile.h"
#include "storage/DataFile.h"
#include "support/FakeSeams.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

constexpr Button kPictureButtons[] = {Button::Button1, Button::Button4,  Button::Button5,
                                      Button::Button6, Button::Button7,  Button::Button8,
                                      Button::Button10, Button::Button11};

class PictureSequences : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) /
             ("sequences-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    e = std::make_unique<ReceptionEngine>();
    e->Window.Set(&progress, &messages, &text);
    e->AutoSave.WorkFolder = folder.string();
    e->AutoSave.NameHook = [this] { return "auto" + std::to_string(++autoSaves); };
    e->Storage.ChooseFile = [this](bool, bool) { return std::optional<ChosenFile>(ChosenFile{chosen, 0}); };
  }
  void TearDown() override { fs::remove_all(folder); }

  // One received line of 4000 points, every point at `level`.
  void Receive(int level) {
    std::vector<std::uint8_t> line(kLinePoints, static_cast<std::uint8_t>(level));
    e->Sweep.HandOver(line.data());
  }
  static int LevelOf(int line) { return 20 + line % 200; }

  // The data file at `path`: its line count (-1 when unreadable) and lines.
  int Load(const fs::path& path, LineStore& store) const {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return -1;
    PictureHeader header;
    SilentProgress silent;
    const ReadResult result = ReadDataFile(f, store, header, silent);
    std::fclose(f);
    return result == ReadResult::Loaded ? header.LineCount : -1;
  }

  std::string PictureButtons() const {
    std::string enabled;
    for (Button b : kPictureButtons) enabled += e->Controls[b].Enabled ? '1' : '0';
    return enabled;
  }

  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path folder;
  std::string chosen;
  int autoSaves = 0;
  std::unique_ptr<ReceptionEngine> e;
  test::FakeProgress progress;
  test::FakeMessages messages;
  test::FakeTextPainter text;
};

// An export with nothing received only reads the line count: the next sweep
// stores its lines from the first row on and the saved file holds them.
TEST_F(PictureSequences, ExportWithNothingReceivedLeavesTheNextSweepAtTheFirstRow) {
  e->Storage.ChooseExport = [this](bool) {
    e->Storage.ExportFields = ExportChoice{true, false, 1};
    return true;
  };
  int exported = 0;
  e->Storage.PutOnClipboard = [&exported](const Bitmap24& picture) {
    exported += picture.Width() == 760 && picture.Height() == 500 ? 1 : 100;
  };
  e->Storage.Button6Click();
  ASSERT_EQ(exported, 1);
  EXPECT_EQ(e->State.LineCount, 0);

  e->Controls.Press(Button::Button2, true);
  EXPECT_TRUE(messages.Questions.empty());
  for (int n = 0; n < 6; ++n) Receive(LevelOf(n));
  EXPECT_EQ(e->State.LineCount, 6);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(e->Picture.Store.Row(n)[700], LevelOf(n)) << n;
  e->Controls.Press(Button::Button2, false);

  chosen = (folder / "after-export.orv").string();
  e->Storage.Button5Click();
  auto store = std::make_unique<LineStore>();
  ASSERT_EQ(Load(chosen, *store), 6);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(store->Row(n)[0], LevelOf(n)) << n;
}

// The data file saved while the view is upright holds the lines as
// received, not the turned band the store shows meanwhile.
TEST_F(PictureSequences, DataSavedWhileUprightHoldsTheLinesAsReceived) {
  e->Controls.Press(Button::Button2, true);
  for (int n = 0; n < 600; ++n) Receive(LevelOf(n));
  e->Controls.Press(Button::Button2, false);
  e->Views.Button8Click();
  ASSERT_TRUE(e->Picture.UprightView);

  chosen = (folder / "upright.orv").string();
  e->Storage.Button5Click();
  auto store = std::make_unique<LineStore>();
  ASSERT_EQ(Load(chosen, *store), 600);
  int misplaced = 0;
  for (int n = 0; n < 600; ++n)
    for (int k : {0, 750, 1499}) misplaced += store->Row(n)[k] != LevelOf(n) ? 1 : 0;
  EXPECT_EQ(misplaced, 0) << "rows of the file that do not hold the line received";
  // The view stays as it was.
  EXPECT_TRUE(e->Picture.UprightView);
}

// Without the restart at the right edge: the first chart fills the width and
// is saved, the next start signal begins a sweep. Nothing may work on that
// picture while it comes in, whatever reaches a handler, and the stop signal
// still ends and saves it.
TEST_F(PictureSequences, SecondChartAfterTheRightEdgeLocksEveryPictureCommand) {
  e->Settings.RestartSweepAtEnd = false;
  e->Controls.Press(Button::Button3, true);
  e->Controls.Press(Button::SpeedButton3, true, true);
  e->Controls.AutomaticStart();
  for (int n = 0; n < kStoreRows; ++n) Receive(LevelOf(n));
  ASSERT_EQ(Files().size(), 1u) << "the first chart is saved at the right edge";
  ASSERT_EQ(e->State.Sweeping, 0);
  ASSERT_EQ(e->State.AutoControlArmed, 1);
  EXPECT_EQ(PictureButtons(), "00000000") << "waiting for the next start signal";

  e->Controls.AutomaticStart();
  ASSERT_EQ(e->State.Sweeping, 1);
  EXPECT_EQ(PictureButtons(), "00000000");
  for (int n = 0; n < 30; ++n) Receive(LevelOf(n));

  const std::vector<std::uint8_t> before(e->Picture.Store.Data(),
                                         e->Picture.Store.Data() + std::size_t{kStoreRows} * kStoreColumns);
  e->Views.ShowColourDialog = [this] { e->Views.Colour.Button1Click(); };
  e->Views.Button11Click();
  e->Views.Button8Click();
  e->Views.Button10Click();
  e->Storage.Button4Click();
  e->Storage.Button5Click();
  e->Controls.Button1Click();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), e->Picture.Store.Data()));
  EXPECT_FALSE(e->Picture.UprightView);
  EXPECT_EQ(e->State.Sweeping, 1);
  EXPECT_EQ(e->State.AutoControlArmed, 1);
  EXPECT_EQ(e->State.LineCount, 30);
  EXPECT_TRUE(messages.Questions.empty());

  e->Controls.AutomaticStop();
  const std::vector<fs::path> files = Files();
  ASSERT_EQ(files.size(), 2u);
  auto store = std::make_unique<LineStore>();
  ASSERT_EQ(Load(files[1], *store), 30);
  for (int n : {0, 29}) EXPECT_EQ(store->Row(n)[100], LevelOf(n)) << n;
}

// One or two lines received, no column painted yet: the view buttons have
// nothing to show and change nothing; the sweep goes on after those lines.
TEST_F(PictureSequences, ViewButtonsBeforeTheFirstColumnKeepTheLines) {
  e->Controls.Press(Button::Button2, true);
  Receive(77);
  Receive(88);
  e->Controls.Press(Button::Button2, false);
  ASSERT_EQ(e->State.SweepColumn, 0);

  e->Views.Button8Click();
  e->Views.Button11Click();
  EXPECT_FALSE(e->Picture.UprightView);
  EXPECT_EQ(e->Picture.Store.Row(0)[0], 77);
  EXPECT_EQ(e->Picture.Store.Row(1)[1499], 88);

  e->Controls.Press(Button::Button2, true);
  EXPECT_TRUE(messages.Questions.empty());
  Receive(99);
  EXPECT_EQ(e->State.LineCount, 3);
  EXPECT_EQ(e->Picture.Store.Row(0)[0], 77);
  EXPECT_EQ(e->Picture.Store.Row(1)[0], 88);
  EXPECT_EQ(e->Picture.Store.Row(2)[0], 99);
}

// A settings file with the largest integers: reception runs with values held
// inside the offered ranges (the line assemblers' arithmetic overflowed, and
// a range of 400 million points made each pass take seconds) and receives
// the chart all the same.
TEST_F(PictureSequences, SettingsFarOutsideTheirRangesAreHeldBeforeReception) {
  for (const bool robust : {false, true}) {
    SCOPED_TRACE(robust ? "robust" : "standard");
    SetUp();
    std::string workFolder;
    ApplySettings(ParseSettings("[Sync]\nSyncWidth=2147483647\nRReSycn=-2147483647\nLReSycn=2147483647\n"
                                "Sync2Thre=400000000\n[Det]\nDetTime=-2147483647\n"),
                  e->Settings, workFolder);
    EXPECT_LE(e->Settings.SyncCaptureRange, 200);
    EXPECT_GE(e->Settings.LockCount, 1);
    EXPECT_LE(e->Settings.FullLockReleaseCount, 50);
    EXPECT_LE(e->Settings.SyncLevelThreshold, 240);
    EXPECT_GE(e->Settings.ToneDetectTime, 0);
    e->Settings.RobustReception = robust;
    e->State.SpectrumOn = 0;
    e->DeriveLineParameters();

    test::FaxSignalOptions options;
    options.PhasingLines = 6;
    const test::FaxSignal signal = test::GenerateFaxSignal(test::TestChart(240, 20), options);
    e->Controls.Press(Button::Button3, true);
    std::vector<std::int16_t> buffer(kBufferSamples);
    for (std::size_t at = 0; at + kBufferSamples <= signal.Samples.size(); at += kBufferSamples) {
      std::copy_n(signal.Samples.begin() + static_cast<std::ptrdiff_t>(at), kBufferSamples, buffer.begin());
      e->ProcessSamples(buffer.data());
    }
    EXPECT_GT(e->State.SweepColumn, 0) << "no picture received";
  }
}

// An automatic save into a folder that went away asks nobody and stops
// nothing: the next transmission is received into a cleared picture, and
// both pictures are in the folder once it is back.
TEST_F(PictureSequences, FailedAutomaticSaveAsksNobodyAndReceptionGoesOn) {
  const fs::path gone = folder / "gone";
  e->AutoSave.WorkFolder = gone.string();
  e->Controls.Press(Button::Button3, true);
  e->Controls.Press(Button::SpeedButton3, true, true);

  e->Controls.AutomaticStart();
  for (int n = 0; n < 90; ++n) Receive(LevelOf(n));
  e->Controls.AutomaticStop();
  EXPECT_TRUE(messages.Errors.empty()) << messages.Errors.front();
  EXPECT_EQ(messages.Beeps, 0);
  EXPECT_EQ(e->State.AutoControlArmed, 1);
  EXPECT_EQ(e->State.AutoSaveArmed, 1);

  fs::create_directories(gone);
  e->Controls.AutomaticStart();
  ASSERT_EQ(e->State.Sweeping, 1);
  EXPECT_EQ(e->State.LineCount, 0) << "the second picture does not go on after the first";
  for (int n = 0; n < 30; ++n) Receive(LevelOf(n + 100));
  e->Controls.AutomaticStop();

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(gone)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  auto store = std::make_unique<LineStore>();
  EXPECT_EQ(Load(files[0], *store), 90);
  EXPECT_EQ(store->Row(89)[0], LevelOf(89));
  EXPECT_EQ(Load(files[1], *store), 30);
  EXPECT_EQ(store->Row(0)[0], LevelOf(100));
}

}  // namespace
}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSave.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "picture/Palette.h"
#include "storage/DataFile.h"
#include "support/ImageReadBack.h"
#include "support/FileSizeLimit.h"
#include "support/OwnedAccess.h"

using tarnwell::test::FileSizeLimit;

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Stands in for the operator: Confirm agrees at once, so nothing waits for an answer, while beeps
// and error texts are kept for the tests to show that an automatic save raised neither.
class ScriptedMessages : public Messages {
 public:
  void Beep() override { ++Beeps; }
  void Error(std::string_view text) override { Errors.emplace_back(text); }
  bool Confirm(std::string_view) override { return true; }
  int Beeps = 0;
  std::vector<std::string> Errors;
};

// Show and SetText append to the same list, so Texts gives the stages in the order they were
// announced. Nothing empties the list between pictures, so a test that compares it whole has to
// save only once.
class RecordingProgress : public Progress {
 public:
  void Show(std::string_view text) override {
    Texts.emplace_back(text);
    Open = true;
  }
  void SetText(std::string_view text) override { Texts.emplace_back(text); }
  void Step(int percent) override {
    LastStep = percent;
    // A second text ends the first stage, and later steps then change LastStep only. HighestStep
    // still at -1 means that no step came during the first stage.
    if (Texts.size() == 1) HighestStep = std::max(HighestStep, percent);  // while the picture is built
  }
  void LetEventsThrough() override {}
  void Close() override { Open = false; }
  std::vector<std::string> Texts;
  int LastStep = -1;
  int HighestStep = -1;
  bool Open = false;
};

// SetUp switches these off one by one, after the call that disables the picture buttons as a
// group.
constexpr Button kPictureButtons[] = {Button::Button1, Button::Button4,  Button::Button5, Button::Button6,
                                      Button::Button7, Button::Button8, Button::Button10, Button::Button11};

// An engine in automatic operation that has just stopped sweeping after
// `lines` received lines.
class AutoSaveTest : public ::testing::Test {
 protected:
  // Brings the engine to the point where SavePicture can be called: both automatic flags armed,
  // their buttons down, the callbacks recording into the fixture. A test still has to call Receive
  // for the lines, and may change AutoSave settings before it saves.
  void SetUp() override {
    // Process id and test name keep test processes running side by side apart. The name of a
    // parameterised test contains a slash, as in "SameMinuteNeverOverwrites/0", so the path can be
    // two levels deep and needs create_directories.
    folder_ = fs::path(::testing::TempDir()) /
              ("autosave-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    engine_ = std::make_unique<ReceptionEngine>();
    ReceptionEngine& e = *engine_;
    e.Window.Set(&progress_, &messages_, nullptr);
    e.AutoSave.WorkFolder = folder_.string();
    // A fixed name puts all saves of a test in the same minute, so a second picture has to get a
    // numbered name. Tests that must tell pictures apart by name replace this hook.
    e.AutoSave.NameHook = [] { return std::string("202403081530"); };
    e.AutoSave.OnSaved = [this](const SavedPicture& p) {
      saved_.emplace_back(p.Path, p.Lines);
      late_.push_back(p.Late);
      // What the owner is handed to make copies from: first, middle and
      // last line, and the colours.
      std::vector<int> handed;
      for (int r : {0, p.Lines / 2, std::max(0, p.Lines - 1)}) handed.push_back(p.Levels[r * kStoreColumns + 700]);
      handed.push_back(p.ColourType);
      handed.push_back(p.ColourInvert ? 1 : 0);
      handed_.push_back(handed);
    };
    e.AutoSave.OnTrouble = [this](const SaveTrouble& t) { troubles_.push_back(t); };
    e.Window.ShowDisplay = [this] { ++shows_; };
    test::Set(e.State.AutoControlArmed, 1);
    test::Set(e.State.AutoSaveArmed, 1);
    e.Controls[Button::Button3].Down = true;
    e.Controls[Button::SpeedButton3].Down = true;
    e.Controls.SetPictureButtonsEnabled(false);
    for (Button b : kPictureButtons) e.Controls[b].Enabled = false;
    // Values chosen to be recognised later: 2 and true must turn up in the file header and in what
    // OnSaved hands over, and a zoom level of 1 lets a test see it return to 0.
    e.Picture.ColourType = 2;
    e.Picture.ColourInvert = true;
    e.Picture.ZoomLevel = 1;
  }

  void TearDown() override { fs::remove_all(folder_); }

  void Receive(int lines) {
    ReceptionEngine& e = *engine_;
    for (int r = 0; r < lines; ++r) std::memset(e.Picture.Store.Row(r), 10 + r % 200, kStoreColumns);
    test::Set(e.State.LineCount, lines);
    // Three lines go to one display column: after 10 lines the sweep is at column 3 with 1 line in
    // it.
    test::Set(e.State.SweepColumn, lines / 3);
    test::Set(e.State.LinesInColumn, lines % 3);
    // Any colour but black will do here, since black is what the tests expect after the display
    // has been cleared.
    e.Picture.DisplayBitmap.Fill(Rgb{200, 100, 50});
  }

  bool StoreHoldsReceivedLines(int lines) const {
    for (int r = 0; r < lines; ++r) {
      if (engine_->Picture.Store.Row(r)[0] != 10 + r % 200 || engine_->Picture.Store.Row(r)[1499] != 10 + r % 200) return false;
    }
    return true;
  }

  // Directory iteration has no defined order, so the names are sorted to make them comparable with
  // a fixed list.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  std::unique_ptr<ReceptionEngine> engine_;
  ScriptedMessages messages_;
  RecordingProgress progress_;
  // saved_, late_ and handed_ grow together, one entry per OnSaved call, so the same index in all
  // three means the same picture.
  std::vector<std::pair<std::string, int>> saved_;
  std::vector<bool> late_;
  std::vector<std::vector<int>> handed_;
  std::vector<SaveTrouble> troubles_;
  int shows_ = 0;
};

// Reads a data file back; its line count, or -1.
int LinesInFile(const std::string& path, LineStore& store) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  PictureHeader header;
  SilentProgress silent;
  const ReadResult result = ReadDataFile(f, store, header, silent);
  std::fclose(f);
  // The header's line count is used only after a complete load. A file that cannot be opened and
  // one that cannot be read both give -1, which stays distinct from a picture of 0 lines.
  return result == ReadResult::Loaded ? header.LineCount : -1;
}

// Covers the ordinary course with the default kind: the file is written first, then store,
// counters and display are cleared, and the automatic flags stay armed so that the next picture
// can follow.
TEST_F(AutoSaveTest, SavesDataFileThenClearsForTheNextPicture) {
  Receive(10);
  engine_->SavePicture();
  ReceptionEngine& e = *engine_;

  const fs::path expectedPath = folder_ / "202403081530.orv";
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].first, expectedPath.string());
  EXPECT_EQ(saved_[0].second, 10);
  // Each line takes 1500 bytes, one per column, and 11 bytes come on top: 15,011 for ten lines.
  EXPECT_EQ(fs::file_size(expectedPath), 11u + 10u * 1500u);

  // The file holds the picture as it was before the clear.
  std::FILE* f = std::fopen(expectedPath.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  auto loaded = std::make_unique<LineStore>();
  PictureHeader header;
  SilentProgress silent;
  EXPECT_EQ(ReadDataFile(f, *loaded, header, silent), ReadResult::Loaded);
  std::fclose(f);
  EXPECT_EQ(header.LineCount, 10);
  EXPECT_EQ(header.ColourType, 2);
  EXPECT_TRUE(header.ColourInvert);
  EXPECT_EQ(loaded->Row(9)[700], 19);

  // Store, counters and display cleared; automatic operation goes on.
  for (int r = 0; r < kStoreRows; r += 113) ASSERT_EQ(e.Picture.Store.Row(r)[r % kStoreColumns], 0) << r;
  EXPECT_EQ(e.Picture.Store.Row(9)[1499], 0);
  EXPECT_EQ(e.State.LineCount, 0);
  EXPECT_EQ(e.State.SweepColumn, 0);
  EXPECT_EQ(e.State.LinesInColumn, 0);
  EXPECT_EQ(e.Picture.ZoomLevel, 0);
  EXPECT_EQ(e.State.PictureLoaded, 0);
  EXPECT_EQ(e.Picture.DisplayBitmap.Pixel(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(e.Picture.DisplayBitmap.Pixel(759, 499), (Rgb{0, 0, 0}));
  EXPECT_EQ(shows_, 1);
  EXPECT_EQ(e.State.AutoControlArmed, 1);
  EXPECT_EQ(e.State.AutoSaveArmed, 1);
  EXPECT_EQ(e.State.Busy, 0);
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3}) {
    EXPECT_TRUE(e.Controls[b].Enabled) << static_cast<int>(b);
  }
  EXPECT_TRUE(e.Controls[Button::SpeedButton3].Down);
  // The texts read "saving received data", "initialising data" and "initialising screen". The
  // whole list is compared, so their order and number count as well.
  const std::vector<std::string> texts = {"受信データ保存中...", "データ初期化中...", "画面初期化中..."};
  EXPECT_EQ(progress_.Texts, texts);
  EXPECT_EQ(progress_.LastStep, 100);
  EXPECT_FALSE(progress_.Open);
  EXPECT_TRUE(messages_.Errors.empty());
}

// Files already in the folder, and the name the new picture must then get.
struct CollisionCase {
  std::vector<const char*> Existing;
  const char* Expected;
};

class AutoSaveCollision : public AutoSaveTest, public ::testing::WithParamInterface<CollisionCase> {};

// Each earlier file holds the 15 characters of "earlier picture". Finding 15 bytes again
// afterwards shows that it was neither replaced nor appended to, while the new file has 11 + 4 *
// 1500 = 6011.
TEST_P(AutoSaveCollision, SameMinuteNeverOverwrites) {
  for (const char* name : GetParam().Existing) std::ofstream(folder_ / name) << "earlier picture";
  Receive(4);
  engine_->SavePicture();
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].first, (folder_ / GetParam().Expected).string());
  EXPECT_EQ(fs::file_size(folder_ / GetParam().Expected), 11u + 4u * 1500u);
  for (const char* name : GetParam().Existing) EXPECT_EQ(fs::file_size(folder_ / name), 15u) << name;
}

// The plain name is tried first, then -2, -3 and so on up to the first free one. In the last case
// the plain .orv name is free, so the existing -3 file has no effect.
INSTANTIATE_TEST_SUITE_P(Names, AutoSaveCollision,
                         ::testing::Values(CollisionCase{{}, "202403081530.orv"},
                                           CollisionCase{{"202403081530.orv"}, "202403081530-2.orv"},
                                           CollisionCase{{"202403081530.orv", "202403081530-2.orv"},
                                                         "202403081530-3.orv"},
                                           // Only the exact name counts as taken.
                                           CollisionCase{{"202403081530.bmp", "202403081530-3.orv"},
                                                         "202403081530.orv"}));

// The current folder belongs to the whole process, so it is put back before the first ASSERT,
// which could leave the test early, and before TearDown removes the folder. The reported path is
// the bare file name, with no "./" or slash in front.
TEST_F(AutoSaveTest, EmptyWorkFolderMeansTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  engine_->AutoSave.WorkFolder.clear();
  Receive(3);
  engine_->SavePicture();
  fs::current_path(before);
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].first, "202403081530.orv");
  EXPECT_TRUE(fs::exists(folder_ / "202403081530.orv"));
}

// The first two fail when the file is to be opened, as there is no folder to hold it. WriteFails
// gets the file open and runs out of room during the lines, so it is the case where a partial file
// has to be removed.
enum class FailureKind { MissingFolder, FolderIsAFile, WriteFails };

class AutoSaveFailure : public AutoSaveTest, public ::testing::WithParamInterface<FailureKind> {};

// Nobody may be there to answer a box: a picture that cannot be written is
// told through the owner's callback, waits, and reception goes on into a
// cleared store. Once the folder takes files again the picture is written,
// before the next one and under its own name.
TEST_P(AutoSaveFailure, PictureWaitsAndReceptionGoesOn) {
  Receive(300);
  ReceptionEngine& e = *engine_;
  fs::path target = folder_;
  switch (GetParam()) {
    case FailureKind::MissingFolder:
      target = folder_ / "no-such-folder";
      break;
    case FailureKind::FolderIsAFile:
      target = folder_ / "plain";
      std::ofstream(target) << "x";
      break;
    case FailureKind::WriteFails:
      break;
  }
  e.AutoSave.WorkFolder = target.string();
  {
    // 300 lines are 450 kB: the disk "fills" part-way through the lines.
    FileSizeLimit limit(GetParam() == FailureKind::WriteFails ? 100000 : RLIM_INFINITY);
    // The limit lasts only for this block. At 100,000 bytes it is reached after some 66 of the 300
    // lines; the other two cases run with no limit and fail because of their folder.
    e.SavePicture();
  }

  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(messages_.Beeps, 0);
  EXPECT_TRUE(messages_.Errors.empty());
  // One failed picture gives one report, with the path it was meant for and the number of pictures
  // now waiting. Dropped stays false because the picture is kept.
  ASSERT_EQ(troubles_.size(), 1u);
  EXPECT_EQ(troubles_[0].Path, (target / "202403081530.orv").string());
  EXPECT_FALSE(troubles_[0].Reason.empty());
  EXPECT_EQ(troubles_[0].Waiting, 1);
  EXPECT_FALSE(troubles_[0].Dropped);
  EXPECT_EQ(e.Saver.Waiting(), 1u);
  if (GetParam() == FailureKind::WriteFails) {
    EXPECT_TRUE(FolderEntries().empty()) << "partial file left behind";
  }
  // Cleared for the next picture; automatic operation goes on, shown so.
  EXPECT_EQ(e.State.LineCount, 0);
  // Receive had put level 160 here, so 0 shows that the store was cleared although the picture
  // never reached the disk.
  EXPECT_EQ(e.Picture.Store.Row(150)[700], 0);
  EXPECT_EQ(e.State.AutoControlArmed, 1);
  EXPECT_EQ(e.State.AutoSaveArmed, 1);
  EXPECT_TRUE(e.Controls[Button::SpeedButton3].Down);
  EXPECT_TRUE(e.Controls[Button::SpeedButton3].Enabled);
  EXPECT_EQ(e.State.Busy, 0);
  EXPECT_FALSE(progress_.Open);

  // The folder takes files again; the next picture brings the waiting one out first.
  if (GetParam() == FailureKind::FolderIsAFile) fs::remove(target);
  // For WriteFails the folder is there already and this changes nothing. In the FolderIsAFile case
  // the plain file had to go first, since a folder cannot be created in its place.
  fs::create_directories(target);
  Receive(10);
  e.SavePicture();
  ASSERT_EQ(saved_.size(), 2u);
  // Both pictures were named 202403081530. The waiting one is written first and finds that name
  // free, so the picture just received becomes -2.
  EXPECT_EQ(saved_[0], std::make_pair((target / "202403081530.orv").string(), 300));
  EXPECT_EQ(saved_[1], std::make_pair((target / "202403081530-2.orv").string(), 10));
  EXPECT_EQ(late_, (std::vector<bool>{true, false}));
  // The late picture hands over its own lines (the store holds the next
  // one by then), and its colours.
  ASSERT_EQ(handed_.size(), 2u);
  EXPECT_EQ(handed_[0], (std::vector<int>{10, 10 + 150 % 200, 10 + 299 % 200, 2, 1}));
  EXPECT_EQ(handed_[1], (std::vector<int>{10, 15, 19, 2, 1}));
  EXPECT_EQ(e.Saver.Waiting(), 0u);
  auto store = std::make_unique<LineStore>();
  ASSERT_EQ(LinesInFile(saved_[0].first, *store), 300);
  for (int r : {0, 150, 299}) EXPECT_EQ(store->Row(r)[700], 10 + r % 200) << r;
}

INSTANTIATE_TEST_SUITE_P(Causes, AutoSaveFailure,
                         ::testing::Values(FailureKind::MissingFolder, FailureKind::FolderIsAFile,
                                           FailureKind::WriteFails));

// One picture more than may wait is saved into a missing folder, so the first, p1, has to go.
// Every later one must survive and be written in the order received.
TEST_F(AutoSaveTest, AfterTooManyWaitingPicturesTheOldestIsGivenUp) {
  ReceptionEngine& e = *engine_;
  e.AutoSave.WorkFolder = (folder_ / "gone").string();
  int n = 0;
  auto name = [](std::size_t number) {
    std::string text = "p";
    text += std::to_string(number);
    return text;
  };
  // Numbers the pictures p1, p2 and so on. The hook is asked once per picture and not again on a
  // retry; otherwise the last name below would be higher than kMaxWaiting + 1.
  e.AutoSave.NameHook = [&n, name] { return name(static_cast<std::size_t>(++n)); };
  for (std::size_t i = 0; i <= AutoSaver::kMaxWaiting; ++i) {
    Receive(3);
    e.SavePicture();
  }
  EXPECT_EQ(e.Saver.Waiting(), AutoSaver::kMaxWaiting);
  // Each of the kMaxWaiting + 1 failed saves reports once, and giving up the oldest adds one more.
  // Failed retries of pictures already waiting add nothing.
  ASSERT_EQ(troubles_.size(), AutoSaver::kMaxWaiting + 2);
  // The first kMaxWaiting reports have the indexes below this one. The drop comes next, ahead of
  // the report for the picture that pushed p1 out.
  const SaveTrouble& dropped = troubles_[AutoSaver::kMaxWaiting];
  EXPECT_TRUE(dropped.Dropped);
  EXPECT_EQ(dropped.Path, (folder_ / "gone" / "p1.orv").string());
  // The rest are written, oldest first, once the folder is back.
  fs::create_directories(folder_ / "gone");
  EXPECT_TRUE(e.Saver.RetryWaiting());
  ASSERT_EQ(saved_.size(), AutoSaver::kMaxWaiting);
  EXPECT_EQ(saved_.front().first, (folder_ / "gone" / "p2.orv").string());
  // p1 is gone, so the files run from p2 to p(kMaxWaiting + 1), which is again kMaxWaiting
  // pictures.
  EXPECT_EQ(saved_.back().first, (folder_ / "gone" / (name(AutoSaver::kMaxWaiting + 1) + ".orv")).string());
  EXPECT_EQ(e.State.Busy, 0);
}

struct PictureKindCase {
  AutoSaveKind Kind;
  // Sets how many received lines are averaged into one column: one at size 3, two at size 2, three
  // at size 1. The height shrinks alike, from 1500 to 750 or 500.
  int Size;
  int Lines;
  const char* File;
  const char* Format;
  int Width;
  int Height;
};

class AutoSavePictureKind : public AutoSaveTest, public ::testing::WithParamInterface<PictureKindCase> {};

// Checks the picture kinds pixel by pixel against the levels Receive put in, then the same
// clearing as for a data file.
TEST_P(AutoSavePictureKind, WritesThePictureAsReceivedThenClears) {
  const PictureKindCase c = GetParam();
  ReceptionEngine& e = *engine_;
  e.AutoSave.Kind = c.Kind;
  e.AutoSave.AutoSaveSize = c.Size;
  // Replaces the colours from SetUp: with Monotone and no inversion a level comes out as the same
  // grey, so the green channel can be compared with it directly.
  e.Picture.ColourType = Monotone;
  e.Picture.ColourInvert = false;
  Receive(c.Lines);
  e.SavePicture();

  const fs::path path = folder_ / c.File;
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].first, path.string());
  const test::ReadBackImage image = test::ReadImageBack(path.string());
  ASSERT_TRUE(image.Ok) << image.Error;
  EXPECT_EQ(image.Format, c.Format);
  EXPECT_EQ(image.Width, c.Width);
  EXPECT_EQ(image.Height, c.Height);
  // Never turned: received line r (level 10 + r) is column r / group, the
  // same from top to bottom; the last column includes the line at LineCount,
  // which is still black.
  const int group = c.Size == 3 ? 1 : c.Size == 2 ? 2 : 3;
  // JPEG is lossy, so its levels may be off by up to 3, while a bitmap must match exactly.
  const int tolerance = c.Kind == AutoSaveKind::Jpeg ? 3 : 0;
  // Takes every seventh column and leaves out the last one, which may contain the black line. A
  // picture one column wide therefore has only its size checked here.
  for (int x = 0; x + 1 < image.Width; x += 7) {
    int sum = 0;
    for (int i = 0; i < group; ++i) sum += 10 + (group * x + i) % 200;
    const int expected = sum / group;
    for (int y : {0, image.Height / 2, image.Height - 1}) {
      EXPECT_NEAR(image.Pixel(x, y).g, expected, tolerance) << x << "," << y;
    }
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{c.File});

  // Here the texts read "processing data to save", "saving", "initialising data" and "initialising
  // screen". Building the picture is a stage of its own, before the file is written.
  const std::vector<std::string> texts = {"保存データ処理中...", "保存中...", "データ初期化中...", "画面初期化中..."};
  EXPECT_EQ(progress_.Texts, texts);
  // Building the picture may fill at most half of the bar. The lower bound fails if no step at all
  // was reported, as HighestStep starts at -1.
  EXPECT_LE(progress_.HighestStep, 50);
  EXPECT_GE(progress_.HighestStep, 0);
  EXPECT_FALSE(progress_.Open);
  EXPECT_TRUE(messages_.Errors.empty());
  EXPECT_EQ(e.State.LineCount, 0);
  EXPECT_EQ(e.Picture.Store.Row(5)[700], 0);
  EXPECT_EQ(e.State.AutoSaveArmed, 1);
  EXPECT_EQ(e.State.Busy, 0);
  EXPECT_TRUE(e.Controls[Button::SpeedButton3].Enabled);
}

// The width is (Lines + 1) divided by the lines per column, rounded down: 600 / 3 = 200, 600 / 2 =
// 300, 41 / 1 = 41 and 3 / 3 = 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AutoSavePictureKind,
    ::testing::Values(PictureKindCase{AutoSaveKind::Bitmap, 1, 599, "202403081530.bmp", "BMP3", 200, 500},
                      PictureKindCase{AutoSaveKind::Jpeg, 2, 599, "202403081530.jpg", "JPEG", 300, 750},
                      PictureKindCase{AutoSaveKind::Bitmap, 3, 40, "202403081530.bmp", "BMP3", 41, 1500},
                      // A stop right after the start: (LineCount + 1) div 3 columns.
                      PictureKindCase{AutoSaveKind::Jpeg, 1, 2, "202403081530.jpg", "JPEG", 1, 500}));

// One line at size 1 gives (1 + 1) / 3 = 0 columns, so there is no image to write. OnSaved is not
// called, yet the engine is cleared and stays armed as after any other save.
TEST_F(AutoSaveTest, PictureWithoutAColumnWritesNoFileAndStillClears) {
  ReceptionEngine& e = *engine_;
  e.AutoSave.Kind = AutoSaveKind::Jpeg;
  e.AutoSave.AutoSaveSize = 1;
  Receive(1);
  e.SavePicture();
  EXPECT_TRUE(saved_.empty());
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_TRUE(messages_.Errors.empty());
  EXPECT_EQ(e.State.LineCount, 0);
  EXPECT_EQ(e.State.SweepColumn, 0);
  EXPECT_EQ(e.State.AutoSaveArmed, 1);
  EXPECT_EQ(e.State.Busy, 0);
  EXPECT_FALSE(progress_.Open);
  EXPECT_TRUE(e.Controls[Button::SpeedButton3].Enabled);
}

// The search for a free name works for picture files too, with their own extension, and the number
// goes in front of it.
TEST_F(AutoSaveTest, PictureOfTheSameMinuteGetsTheNextName) {
  ReceptionEngine& e = *engine_;
  e.AutoSave.Kind = AutoSaveKind::Bitmap;
  std::ofstream(folder_ / "202403081530.bmp") << "earlier picture";
  Receive(30);
  e.SavePicture();
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].first, (folder_ / "202403081530-2.bmp").string());
  EXPECT_EQ(fs::file_size(folder_ / "202403081530.bmp"), 15u);
  // Bitmap rows are padded to a multiple of four bytes, so 10 pixels of 3 bytes take 32 instead of
  // 30. With 54 bytes of headers the file has 16,054.
  EXPECT_EQ(fs::file_size(folder_ / "202403081530-2.bmp"), 54u + 32u * 500u);  // 10 columns, rows of 32 bytes
}

class AutoSavePictureFailure : public AutoSaveTest, public ::testing::WithParamInterface<AutoSaveKind> {};

// The picture kinds wait just as data files do, and the path reported with the trouble is the one
// the file gets in the end.
TEST_P(AutoSavePictureFailure, FullDiskKeepsThePictureWaitingUnderItsName) {
  ReceptionEngine& e = *engine_;
  e.AutoSave.Kind = GetParam();
  e.AutoSave.AutoSaveSize = 3;
  Receive(600);
  {
    // The striped picture packs well as JPEG: the disk fills after 4 kB.
    FileSizeLimit limit(4000);
    e.SavePicture();
  }
  EXPECT_TRUE(saved_.empty());
  EXPECT_TRUE(FolderEntries().empty()) << "partial file left behind";
  EXPECT_TRUE(messages_.Errors.empty());
  ASSERT_EQ(troubles_.size(), 1u);
  const char* extension = GetParam() == AutoSaveKind::Bitmap ? ".bmp" : ".jpg";
  EXPECT_EQ(troubles_[0].Path, (folder_ / "202403081530").string() + extension);
  EXPECT_EQ(e.State.LineCount, 0);
  EXPECT_EQ(e.State.AutoSaveArmed, 1);
  EXPECT_EQ(e.State.Busy, 0);
  EXPECT_FALSE(progress_.Open);

  // Room again: the waiting picture is written as it would have been.
  EXPECT_TRUE(e.Saver.RetryWaiting());
  // The store was cleared when the save failed, so the retry has only the kept picture to work
  // from.
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0], std::make_pair(troubles_[0].Path, 600));
  const test::ReadBackImage image = test::ReadImageBack(saved_[0].first);
  ASSERT_TRUE(image.Ok) << image.Error;
  // 600 lines plus the one at LineCount, one column each. The engine's own LineCount is 0 by now,
  // so the count must have been kept with the picture.
  EXPECT_EQ(image.Width, 601);
  EXPECT_EQ(image.Height, 1500);
  EXPECT_FALSE(progress_.Open);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AutoSavePictureFailure, ::testing::Values(AutoSaveKind::Bitmap, AutoSaveKind::Jpeg));

// The chart is taken from its owner once per save, written as a grey PNG,
// and kept whole while the disk is full, to be written later unchanged.
TEST_F(AutoSaveTest, ChartWaitsWholeWhileTheDiskIsFullAndIsWrittenLater) {
  ReceptionEngine& e = *engine_;
  e.AutoSave.Kind = AutoSaveKind::Chart;
  // Counts how often the owner is asked for a chart: once for the save, and not again for the
  // retry.
  int taken = 0;
  e.AutoSave.TakeChart = [&taken] {
    ++taken;
    GreyImage chart;
    chart.Width = 1809;
    chart.Height = 50;
    // Noise does not pack: the file cannot fit the limit below.
    std::mt19937 random(7);
    // Filled row by row, left to right. The comparison at the end draws its numbers in the same
    // order and would fail if either loop were turned round.
    for (int i = 0; i < chart.Width * chart.Height; ++i) chart.Levels.push_back(static_cast<std::uint8_t>(random()));
    return chart;
  };
  Receive(50);
  {
    FileSizeLimit limit(4000);
    e.SavePicture();
  }
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(saved_.empty());
  EXPECT_TRUE(FolderEntries().empty()) << "partial file left behind";
  ASSERT_EQ(troubles_.size(), 1u);
  EXPECT_EQ(troubles_[0].Path, (folder_ / "202403081530.png").string());
  EXPECT_EQ(e.State.LineCount, 0);

  EXPECT_TRUE(e.Saver.RetryWaiting());
  EXPECT_EQ(taken, 1) << "the chart of a later picture was taken for the waiting one";
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_TRUE(late_[0]);
  const test::ReadBackImage image = test::ReadImageBack(saved_[0].first);
  ASSERT_TRUE(image.Ok) << image.Error;
  EXPECT_EQ(image.Width, 1809);
  EXPECT_EQ(image.Height, 50);
  // The standard fixes the sequence of mt19937 for a given seed, so seed 7 yields the chart's
  // levels again without a copy of it.
  std::mt19937 random(7);
  int differing = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 1809; ++x) {
      const std::uint8_t level = static_cast<std::uint8_t>(random());
      // Adds 1 for each pixel that is not the expected grey in all three channels, so a mismatch
      // shows up as one count out of 90,450 pixels and not as a failure for each.
      differing += !(image.Pixel(x, y) == Rgb{level, level, level});
    }
  }
  EXPECT_EQ(differing, 0);
}

// An empty chart counts as nothing to save, not as a failure: no trouble is reported and nothing
// is left waiting, but the received lines are still cleared.
TEST_F(AutoSaveTest, EmptyChartWritesNoFileAndStillClears) {
  ReceptionEngine& e = *engine_;
  e.AutoSave.Kind = AutoSaveKind::Chart;
  e.AutoSave.TakeChart = [] { return GreyImage{}; };
  Receive(2);
  e.SavePicture();
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_TRUE(troubles_.empty());
  EXPECT_EQ(e.State.LineCount, 0);
  EXPECT_EQ(e.Saver.Waiting(), 0u);
}

TEST(DateTimeName, IsTheLocalMinuteAsTwelveDigits) {
  // A minute that turns over between the two clock readings makes the first attempt differ. The
  // second follows at once, so a mismatch in both points to the name itself.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Twelve digits and the closing null take 13 of the 16 characters.
    char expected[16];
    std::strftime(expected, sizeof expected, "%Y%m%d%H%M", &local);
    const std::string name = DateTimeName();
    if (name == expected) return;  // a minute may turn over between the two clocks
  }
  ADD_FAILURE() << "DateTimeName() is " << DateTimeName();
}

}  // namespace
}  // namespace tarnwell

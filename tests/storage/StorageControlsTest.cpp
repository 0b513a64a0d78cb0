// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and loading by hand: the file bytes for the count's edge cases, the
// state a load leaves, both file generations, refused and broken files, the
// chooser cancelled, and saves that fail part-way.

#include "storage/StorageControls.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "picture/Palette.h"
#include "support/FakeSeams.h"
#include "support/FileSizeLimit.h"
#include "support/OwnedAccess.h"

using tarnwell::test::FileSizeLimit;

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the save, load and export commands of a ReceptionEngine against files in a per-test folder,
// with fakes standing in for the progress window, messages, choosers and clipboard. A test fills
// the picture store with computable levels, names the path the chooser is to answer with, clicks a
// button, then compares file bytes, store and state. Refused, cancelled and failed commands are
// checked for what they leave alone as much as for the message they give. The list below holds the
// buttons that must be usable again once a command has ended.
constexpr Button kLockList[] = {Button::Button1, Button::Button2, Button::Button3,  Button::SpeedButton3,
                                Button::Button4, Button::Button5, Button::Button6,  Button::Button7,
                                Button::Button8, Button::Button10, Button::Button11};

// A file that cannot be opened gives an empty vector, not an error, so a missing output shows up
// as a size or content mismatch in the caller.
Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates an existing file. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the bytes can be read as soon as this returns.
void WriteAll(const fs::path& p, const Bytes& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Levels run from 0 to 250; row 1, column 2 gives 7 + 6 = 13. The next row differs by 7 and the
// next column by 3 (modulo 251), so a picture shifted by one line or one column does not compare
// equal.
std::uint8_t LevelOf(int row, int k) { return static_cast<std::uint8_t>((row * 7 + k * 3) % 251); }

class StorageControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. Names of parameterised tests contain a slash, such
    // as "ChangesNothing.../0", which makes the path nested; create_directories below builds the
    // levels in between.
    folder_ = fs::path(::testing::TempDir()) /
              ("storage-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    e_.Window.Set(&progress_, &messages_, nullptr);
    e_.Storage.ChooseFile = [this](bool save, bool data) -> std::optional<ChosenFile> {
      // The request is recorded before the answer is chosen, so a cancelled chooser still counts
      // as one that was opened.
      requests_.push_back({save, data});
      if (chosen_.empty()) return std::nullopt;
      return ChosenFile{chosen_, chosenFilter_};
    };
    // Replaces the real redraw by a counter, so tests on this fixture can tell that a redraw was
    // asked for but see no new display pixels.
    e_.Storage.RedrawWholePicture = [this] { ++redraws_; };
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A received picture of `lines` lines with distinct levels.
  void Receive(int lines, int colourType = 0, bool invert = false) {
    // Only the first `lines` rows are written; rows below keep what they held. Filling all
    // kStoreRows first is therefore the way to prove that a later load clears the rest.
    for (int r = 0; r < lines; ++r)
      for (int k = 0; k < kStoreColumns; ++k) e_.Picture.Store.Row(r)[k] = LevelOf(r, k);
    test::Set(e_.State.LineCount, lines);
    // Three picture lines make one display column, so 600 lines put the sweep at column 200.
    test::Set(e_.State.SweepColumn, lines / 3);
    e_.Picture.ColourType = colourType;
    e_.Picture.ColourInvert = invert;
  }

  // A file in the current generation with the given header bytes and
  // `lines` lines of LevelOf.
  fs::path CurrentFile(std::uint8_t type, std::uint8_t invert, std::uint8_t high, std::uint8_t low, int lines) {
    // The header is 11 bytes: seven of magic, colour type, invert flag and the two count digits.
    // The count is not derived from `lines`, so the caller must pass digits that agree: 3 and 235
    // stand for 3 * 255 + 235 = 1000 lines.
    Bytes b = {'O', 'r', 'v', 'F', 'a', 'x', '2', type, invert, high, low};
    for (int r = 0; r < lines; ++r)
      for (int k = 0; k < kStoreColumns; ++k) b.push_back(LevelOf(r, k));
    const fs::path p = folder_ / "picture.orv";
    WriteAll(p, b);
    return p;
  }

  // Compares the whole store, and rows from `lines` on must be zero. After a load this checks both
  // the lines read and the clearing of the remainder.
  bool StoreHolds(int lines) const {
    for (int r = 0; r < kStoreRows; ++r)
      for (int k = 0; k < kStoreColumns; ++k)
        if (e_.Picture.Store.Row(r)[k] != (r < lines ? LevelOf(r, k) : 0)) return false;
    return true;
  }

  void ExpectUnlocked(bool autoSaveEnabled) {
    for (Button b : kLockList) {
      // Checked on its own below, because it does not simply come back: it is expected off after a
      // save or an export and on after a load.
      if (b == Button::SpeedButton3) continue;
      EXPECT_TRUE(e_.Controls[b].Enabled) << static_cast<int>(b);
    }
    EXPECT_EQ(e_.Controls[Button::SpeedButton3].Enabled, autoSaveEnabled);
    EXPECT_EQ(e_.State.Busy, 0);
    EXPECT_FALSE(progress_.Visible);
  }

  fs::path folder_;
  ReceptionEngine e_;
  test::FakeProgress progress_;
  test::FakeMessages messages_;
  // Empty means the user cancels the chooser.
  std::string chosen_;
  int chosenFilter_ = 0;
  // One {save, data} pair for each chooser opened: {true, true} for a save, {false, true} for a
  // load, {true, false} for an export.
  std::vector<std::pair<bool, bool>> requests_;
  int redraws_ = 0;
};

// The digits satisfy lines = 255 * high + low, and the position after a load is column = lines / 3
// with inColumn = lines % 3. For 1000 lines that is 3 and 235, then column 333 with 1 line in it.
struct CountCase {
  int lines;
  std::uint8_t high, low;
  int column, inColumn;
};

class SaveCount : public StorageControlsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SaveCount, WritesTheCountInBase255AndLoadsItBack) {
  const CountCase c = GetParam();
  // Type 2 and inverted are both different from the second Receive below, so the load has to bring
  // them back from the file.
  Receive(c.lines, 2, true);
  chosen_ = (folder_ / "saved.orv").string();
  e_.Storage.Button5Click();

  const Bytes file = ReadAll(chosen_);
  // Stops the test on a wrong size, since the lines below index into the vector. No lines at all
  // still give the 11 header bytes.
  ASSERT_EQ(file.size(), 11u + 1500u * c.lines);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 7), "OrvFax2");
  EXPECT_EQ(file[7], 2);
  EXPECT_EQ(file[8], 1);
  EXPECT_EQ(file[9], c.high);
  EXPECT_EQ(file[10], c.low);
  // With no lines the index would come to 11 - 1500 + 1499 = 10, which is the low count digit and
  // not a level.
  if (c.lines > 0) {
    EXPECT_EQ(file[11 + 1500 * (c.lines - 1) + 1499], LevelOf(c.lines - 1, 1499));
  }
  EXPECT_EQ(progress_.Texts.front(), "受信データ保存中...");
  ExpectUnlocked(false);
  EXPECT_TRUE(messages_.Errors.empty());

  // Into a different picture, back to this one.
  Receive(kStoreRows, 0, false);
  // The chooser still answers with the file just saved. All rows were filled before this click, so
  // the store only matches if the rows past the saved count are cleared.
  e_.Storage.Button4Click();
  EXPECT_TRUE(StoreHolds(c.lines));
  EXPECT_EQ(e_.State.LineCount, c.lines);
  EXPECT_EQ(e_.State.SweepColumn, c.column);
  EXPECT_EQ(e_.State.LinesInColumn, c.inColumn);
  EXPECT_EQ(e_.Picture.ColourType, 2);
  EXPECT_TRUE(e_.Picture.ColourInvert);
  EXPECT_EQ(requests_, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
}

// 254 is the largest count that fits the low digit alone, and 255 is the first carry, giving 1 and
// 0 because a digit goes no higher than 254. 2279 is one line short of the 2280 rows of the store.
INSTANTIATE_TEST_SUITE_P(Counts, SaveCount,
                         ::testing::Values(CountCase{0, 0, 0, 0, 0}, CountCase{254, 0, 254, 84, 2},
                                           CountCase{255, 1, 0, 85, 0}, CountCase{1000, 3, 235, 333, 1},
                                           CountCase{2279, 8, 239, 759, 2}));

struct HeaderCase {
  std::uint8_t type, invert;
  int expectType;
  bool expectInvert;
};

class LoadHeader : public StorageControlsTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(LoadHeader, ColourBytesBecomeTheColourSettings) {
  const HeaderCase c = GetParam();
  chosen_ = CurrentFile(c.type, c.invert, 0, 10, 10).string();
  e_.Storage.Button4Click();
  EXPECT_EQ(e_.Picture.ColourType, c.expectType);
  EXPECT_EQ(e_.Picture.ColourInvert, c.expectInvert);
}

// Type 1 in a file becomes 3, while 0, 2 and 3 stay as they are. Only an invert byte of 1 means
// inverted; the 2 in the third case reads as false.
INSTANTIATE_TEST_SUITE_P(Bytes, LoadHeader,
                         ::testing::Values(HeaderCase{1, 0, 3, false}, HeaderCase{2, 1, 2, true},
                                           HeaderCase{3, 2, 3, false}, HeaderCase{0, 0, 0, false}));

TEST_F(StorageControlsTest, LoadResetsTheViewAndEnablesEverything) {
  Receive(kStoreRows);  // a full picture before, zoomed in and turned upright
  e_.Picture.ZoomLevel = 2;
  e_.Picture.UprightView = true;
  e_.Picture.UprightOffset = 300;
  test::Set(e_.State.AutoControlArmed, 1);
  e_.Controls[Button::Button3].Down = true;
  chosen_ = CurrentFile(0, 0, 3, 235, 1000).string();  // 1000 lines

  e_.Storage.Button4Click();

  EXPECT_TRUE(StoreHolds(1000));  // lines 1000 to 2279 cleared
  EXPECT_EQ(e_.State.SweepColumn, 333);
  EXPECT_EQ(e_.State.LinesInColumn, 1);
  EXPECT_EQ(e_.State.PictureLoaded, 1);
  EXPECT_EQ(e_.Picture.ZoomLevel, 0);
  EXPECT_FALSE(e_.Picture.UprightView);
  EXPECT_EQ(e_.Picture.UprightOffset, 0);
  EXPECT_EQ(e_.Controls.Button8Caption(), "縦表示");
  EXPECT_EQ(e_.State.AutoControlArmed, 0);
  EXPECT_FALSE(e_.Controls[Button::Button3].Down);
  EXPECT_EQ(redraws_, 1);
  // The second text is shown although the fixture has replaced the redraw itself, so it is put up
  // outside that callback.
  EXPECT_EQ(progress_.Texts, (std::vector<std::string>{"受信データ読込中...", "画像縮小処理中..."}));
  ExpectUnlocked(true);
}

TEST(StorageControlsRedraw, LoadShowsTheWholePictureInTheFilesColours) {
  // Left half of the lines at one level, right half at another; the file
  // asks for colour type 2, inverted.
  const fs::path p = fs::path(::testing::TempDir()) / ("redraw-" + std::to_string(::getpid()) + ".orv");
  Bytes b = {'O', 'r', 'v', 'F', 'a', 'x', '2', 2, 1, 8, 239};
  for (int r = 0; r < 2279; ++r) b.insert(b.end(), kStoreColumns, r < 1140 ? 40 : 200);
  WriteAll(p, b);
  ReceptionEngine e;
  test::FakeProgress progress;
  test::FakeMessages messages;
  e.Window.Set(&progress, &messages, nullptr);
  int shown = 0;
  e.Window.ShowDisplay = [&] { ++shown; };

  ASSERT_TRUE(e.Storage.LoadFile(p.string()));
  fs::remove(p);

  EXPECT_EQ(e.Picture.DisplayBitmap.Pixel(0, 0), PaletteColor(40, 2, true));
  EXPECT_EQ(e.Picture.DisplayBitmap.Pixel(379, 499), PaletteColor(40, 2, true));
  EXPECT_EQ(e.Picture.DisplayBitmap.Pixel(381, 250), PaletteColor(200, 2, true));
  // Column 759 holds the two last lines and the never-written row 2279.
  EXPECT_EQ(e.Picture.DisplayBitmap.Pixel(759, 10), PaletteColor((200 + 200 + 0) / 3, 2, true));
  EXPECT_GE(shown, 1);
  // Reading fills the bar's first half, the redraw its second.
  ASSERT_FALSE(progress.Steps.empty());
  EXPECT_TRUE(std::is_sorted(progress.Steps.begin() + 1, progress.Steps.end()));
  // Integer arithmetic: 50 * 722 / 760 is 47, so the last step reported is 97 and not 100.
  EXPECT_EQ(progress.Steps.back(), 50 + 50 * 722 / 760);
}

// This format has a 9-byte header without a count, followed by 2280 lines of 2000 bytes. The first
// level of each group of four is dropped: 10 and 50 go, 20, 30, 40, 60, 70 and 80 stay, which
// turns 2000 levels into 1500. Byte 1999 is the last of its group and lands at index 1499.
TEST_F(StorageControlsTest, OlderGenerationDropsEveryFourthLevel) {
  Bytes b = {'O', 'r', 'v', ' ', 'F', 'a', 'x', 1, 1};
  b.resize(9 + 2280 * 2000, 0);
  const std::uint8_t head[] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::copy(std::begin(head), std::end(head), b.begin() + 9);
  b[9 + 2279 * 2000 + 1999] = 99;  // last byte of the last line
  chosen_ = (folder_ / "old.orv").string();
  WriteAll(chosen_, b);
  Receive(500);

  e_.Storage.Button4Click();

  const std::uint8_t* line0 = e_.Picture.Store.Row(0);
  EXPECT_EQ(Bytes(line0, line0 + 6), (Bytes{20, 30, 40, 60, 70, 80}));
  EXPECT_EQ(e_.Picture.Store.Row(2279)[1499], 99);
  // With no count in the file the line count goes to zero, replacing the 500 set above, even
  // though the store is full.
  EXPECT_EQ(e_.State.LineCount, 0);
  EXPECT_EQ(e_.State.SweepColumn, 0);
  EXPECT_EQ(e_.Picture.ColourType, 3);
  EXPECT_TRUE(e_.Picture.ColourInvert);
  EXPECT_EQ(e_.State.PictureLoaded, 1);
}

struct RefusedCase {
  const char* name;
  Bytes content;  // empty: no such file
  const char* message;
  bool locked;  // the lock was taken before the fault showed
};

class LoadRefused : public StorageControlsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(LoadRefused, ChangesNothingOnScreenOrInTheStore) {
  const RefusedCase& c = GetParam();
  Receive(600, 2, false);
  // A marked patch on the display; any repaint of that corner would change the pixel checked
  // below.
  e_.Picture.DisplayBitmap.FillRect(0, 0, 10, 10, Rgb{1, 2, 3});
  test::Set(e_.State.AutoControlArmed, 1);
  chosen_ = (folder_ / "input").string();
  if (!c.content.empty()) WriteAll(chosen_, c.content);

  e_.Storage.Button4Click();

  EXPECT_EQ(messages_.Errors, std::vector<std::string>{c.message});
  EXPECT_EQ(messages_.Beeps, 1);
  // The truncated case has two complete lines of zeros, so this fails if lines reach the store
  // before the whole file has been read.
  EXPECT_TRUE(StoreHolds(600));
  EXPECT_EQ(e_.State.LineCount, 600);
  EXPECT_EQ(e_.State.SweepColumn, 200);
  EXPECT_EQ(e_.Picture.ColourType, 2);
  EXPECT_EQ(e_.Picture.DisplayBitmap.Pixel(5, 5), (Rgb{1, 2, 3}));
  EXPECT_EQ(e_.State.PictureLoaded, 0);
  EXPECT_EQ(redraws_, 0);
  EXPECT_EQ(e_.State.Busy, 0);
  EXPECT_FALSE(progress_.Visible);
  // A file refused by its magic never locked, so automatic control stays.
  EXPECT_EQ(e_.State.AutoControlArmed, c.locked ? 0 : 1);
}

// Copies exactly seven bytes by count, not up to a terminator, because the bitmap case has zeros
// inside its magic. `size` must be at least 7; everything after the magic is zero.
Bytes WithMagic(const char* magic, std::size_t size) {
  Bytes b(size, 0);
  for (std::size_t i = 0; i < 7; ++i) b[i] = static_cast<std::uint8_t>(magic[i]);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRefused,
    ::testing::Values(RefusedCase{"missing", {}, "読込ができません", false},
                      RefusedCase{"bitmap", WithMagic("BM\x36\x10\0\0\0", 4000), "Orv Fax専用保存データではありません", false},
                      RefusedCase{"changed magic", WithMagic("OrvFax3", 3011), "Orv Fax専用保存データではありません", false},
                      RefusedCase{"short header", Bytes{'O', 'r', 'v'}, "Orv Fax専用保存データではありません", false},
                      // 1000 lines announced, 2 present.
                      RefusedCase{"truncated", [] {
                                    // 3 * 255 + 235 = 1000 lines are announced while the body has
                                    // room for two.
                                    Bytes b = WithMagic("OrvFax2", 11 + 3000);
                                    b[9] = 3;
                                    b[10] = 235;
                                    return b;
                                  }(), "読込ができません", true},
                      // 255 × 255 + 254 lines: beyond the store.
                      RefusedCase{"count beyond the store", [] {
                                    // The count comes to 65279. The body is short as well, but the
                                    // expected message is the one for a foreign file, so the count
                                    // must be refused before the missing lines are noticed.
                                    Bytes b = WithMagic("OrvFax2", 11 + 3000);
                                    b[9] = 255;
                                    b[10] = 254;
                                    return b;
                                  }(), "Orv Fax専用保存データではありません", true}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique.
      std::string n = info.param.name;
      for (char& ch : n) if (ch == ' ') ch = '_';
      return n;
    });

// On Linux a directory can be opened for reading and fails only when read, so opening alone does
// not detect it. The message must be the one for a failed read, not for a foreign file.
TEST_F(StorageControlsTest, FolderIsNotAFile) {
  Receive(10);
  chosen_ = folder_.string();
  e_.Storage.Button4Click();
  EXPECT_EQ(messages_.Errors, std::vector<std::string>{"読込ができません"});
  EXPECT_TRUE(StoreHolds(10));
}

TEST_F(StorageControlsTest, CancelledChooserChangesNothing) {
  Receive(300);
  test::Set(e_.State.AutoControlArmed, 1);
  chosen_.clear();
  e_.Storage.Button5Click();
  e_.Storage.Button4Click();
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_TRUE(StoreHolds(300));
  EXPECT_EQ(e_.State.AutoControlArmed, 1);
  EXPECT_EQ(progress_.Shows, 0);
  EXPECT_TRUE(messages_.Errors.empty());
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(StorageControlsTest, FullDiskKeepsTheOldFileAndThePicture) {
  Receive(300);
  const fs::path target = folder_ / "chart.orv";
  WriteAll(target, Bytes{'k', 'e', 'e', 'p'});
  chosen_ = target.string();
  {
    FileSizeLimit limit(100000);  // the 450 kB file cannot be written
    e_.Storage.Button5Click();
  }
  EXPECT_EQ(messages_.Errors, std::vector<std::string>{"保存ができません"});
  EXPECT_EQ(ReadAll(target), (Bytes{'k', 'e', 'e', 'p'}));
  // Exactly one entry may remain, the old chart.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "partial file left";
  EXPECT_TRUE(StoreHolds(300));
  ExpectUnlocked(false);
}

TEST_F(StorageControlsTest, MissingFolderIsReportedBeforeTheLock) {
  Receive(30);
  test::Set(e_.State.AutoControlArmed, 1);
  chosen_ = (folder_ / "no-such-folder" / "x.orv").string();
  e_.Storage.Button5Click();
  EXPECT_EQ(messages_.Errors, std::vector<std::string>{"保存ができません"});
  EXPECT_EQ(progress_.Shows, 0);
  EXPECT_EQ(e_.State.AutoControlArmed, 1);
}

TEST_F(StorageControlsTest, SaveReplacesAnExistingFileAndKeepsItsMode) {
  Receive(3);
  const fs::path target = folder_ / "chart.orv";
  // The old file is longer than the new one, so a tail left over from it would show in the size of
  // 11 + 3 * 1500 = 4511 bytes.
  WriteAll(target, Bytes(100000, 7));
  chosen_ = target.string();
  e_.Storage.Button5Click();
  EXPECT_EQ(ReadAll(target).size(), 11u + 4500u);
  const auto perms = fs::status(target).permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
  EXPECT_NE(perms & fs::perms::group_read, fs::perms::none) << "saved file must not be private";
}

// Dialogs let capture passes run: a start signal may begin a sweep while a
// chooser is open. The command then does nothing to the picture or the disk
// and says why.
class StartDuringTheDialog : public StorageControlsTest, public ::testing::WithParamInterface<Button> {};

TEST_P(StartDuringTheDialog, CommandIsNotCarriedOut) {
  Receive(30);
  // Serves as the source for the load and the target for the save and export. It has 9 lines
  // against the 30 in the store, so a load carried out by mistake shows in LineCount.
  const fs::path existing = CurrentFile(0, 0, 0, 9, 9);
  chosen_ = existing.string();
  const Bytes before = ReadAll(existing);
  bool started = false;
  auto startSignal = [&] {
    // Automatic control armed a while ago, and the start signal comes now.
    if (started) return;
    started = true;
    test::Set(e_.State.AutoControlArmed, 1);
    e_.Controls.AutomaticStart();
  };
  e_.Storage.ChooseFile = [&](bool, bool) -> std::optional<ChosenFile> {
    startSignal();
    return ChosenFile{chosen_, 0};
  };
  // Accepts at once without starting a sweep, so for the export the signal comes in the file
  // chooser that follows.
  e_.Storage.ChooseExport = [&](bool) {
    e_.Storage.ExportFields = ExportChoice{false, false, 1};
    return true;
  };
  switch (GetParam()) {
    case Button::Button4: e_.Storage.Button4Click(); break;
    case Button::Button5: e_.Storage.Button5Click(); break;
    case Button::Button6: e_.Storage.Button6Click(); break;
    default: FAIL();
  }
  // Without a start signal the checks below would be about an ordinary command.
  ASSERT_TRUE(started);
  EXPECT_EQ(messages_.Errors, std::vector<std::string>{"受信中のため実行できませんでした"});
  EXPECT_EQ(ReadAll(existing), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  EXPECT_EQ(e_.State.LineCount, 30);
  EXPECT_EQ(e_.State.Sweeping, 1);
  EXPECT_EQ(e_.State.AutoControlArmed, 1);
  EXPECT_EQ(progress_.Shows, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, StartDuringTheDialog,
                         ::testing::Values(Button::Button4, Button::Button5, Button::Button6),
                         [](const auto& info) {
                           return info.param == Button::Button4   ? std::string("Load")
                                  : info.param == Button::Button5 ? std::string("Save")
                                                                  : std::string("Export");
                         });

}  // namespace
}  // namespace tarnwell

namespace tarnwell {
namespace {

class ExportButton : public StorageControlsTest {
 protected:
  void SetUp() override {
    // The base must run first: it makes the folder and installs the file chooser that the export
    // also goes through.
    StorageControlsTest::SetUp();
    e_.Storage.ChooseExport = [this](bool upright) {
      askedUpright_.push_back(upright);
      // The answer is stored even when the dialog is about to be refused, so a cancelled export
      // has filled-in fields that it must not act on.
      e_.Storage.ExportFields = answer_;
      return accept_;
    };
    e_.Storage.PutOnClipboard = [this](const Bitmap24& b) { clipboard_.push_back({b.Width(), b.Height()}); };
  }
  ExportChoice answer_;
  bool accept_ = true;
  std::vector<bool> askedUpright_;
  std::vector<std::pair<int, int>> clipboard_;
};

TEST_F(ExportButton, FilterEntryDecidesTheKindWhateverTheName) {
  Receive(600);
  answer_.ExportSize = 1;
  chosen_ = (folder_ / "chart.bmp").string();
  chosenFilter_ = 1;  // JPEG
  e_.Storage.Button6Click();
  const Bytes file = ReadAll(chosen_);
  // Guards the two index reads below. FF D8 is the start marker of a JPEG file, expected here in
  // spite of the .bmp name.
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);
  EXPECT_EQ(requests_, (std::vector<std::pair<bool, bool>>{{true, false}}));
  EXPECT_TRUE(messages_.Errors.empty());
  ExpectUnlocked(false);
}

// 2280 rows and 1500 columns at a third of the size give 760 by 500. The bitmap keeps that width
// although the view is upright; the view is only passed to the dialog. No file chooser may open.
TEST_F(ExportButton, ClipboardNeedsNoFileAndAnEmptyCountMeansTheWholeStore) {
  Receive(0);
  e_.Picture.UprightView = true;
  answer_.ExportSize = 1;
  answer_.ExportToClipboard = true;
  e_.Storage.Button6Click();
  EXPECT_EQ(askedUpright_, std::vector<bool>{true});
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(clipboard_, (std::vector<std::pair<int, int>>{{760, 500}}));
  EXPECT_EQ(e_.State.LineCount, 0);
}

// The two dialogs are cancelled in turn: first the export dialog, then, with that one accepted,
// the file chooser behind it.
TEST_F(ExportButton, CancelledDialogsChangeNothing) {
  Receive(600);
  accept_ = false;
  e_.Storage.Button6Click();
  accept_ = true;
  answer_.ExportSize = 2;
  chosen_.clear();  // the file chooser cancelled
  e_.Storage.Button6Click();
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(progress_.Shows, 0);
  EXPECT_TRUE(clipboard_.empty());
  EXPECT_EQ(e_.State.LineCount, 600);
}

}  // namespace
}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FileChooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "storage/AutoSaveSettings.h"
#include "storage/FolderLists.h"
#include "support/FakeChooser.h"
#include "support/FakeSeams.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// A private folder per test, removed afterwards.
class TempFolder {
 public:
  // The leaf joins the process id and the test name, so test processes running side by side do not
  // share a folder. A parameterised test has a name such as "IsRefusedAndNothingMoves/0", so
  // slashes become underscores to keep the leaf a single path part.
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string("chooser-") + std::to_string(::getpid()) + "-" + info->name();
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    path_ = fs::path(::testing::TempDir()) / leaf;
    // Process ids are reused, so files from an earlier run may still sit here and would turn up in
    // the listed rows.
    fs::remove_all(path_);
    fs::create_directories(path_);
    // canonical() needs an existing path, so it comes after the folder is made. It resolves
    // symbolic links, which lets the tests compare whole path strings.
    path_ = fs::canonical(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }

  std::string Path() const { return path_.string(); }
  // The temporary stream closes at the end of its statement, so the one-byte file is on disk
  // before the path is returned.
  std::string Touch(const std::string& name) const {
    std::ofstream(path_ / name) << "x";
    return (path_ / name).string();
  }
  // An existing folder is no error here, so a test may ask for the same name again, as the loop in
  // CancelKeepsEverything does.
  std::string Folder(const std::string& name) const {
    fs::create_directories(path_ / name);
    return (path_ / name).string();
  }

 private:
  fs::path path_;
};

// A save mode of 1 saves and 0 loads; a data mode of 1 offers the *.orv filter and 0 the two
// picture filters. The answer fields keep their defaults until the chooser fills them.
FileChooserRequest Request(int saveMode, int dataMode) {
  FileChooserRequest r;
  r.ChooserSaveMode = static_cast<std::uint8_t>(saveMode);
  r.ChooserDataMode = static_cast<std::uint8_t>(dataMode);
  return r;
}

class FileChooserTest : public ::testing::Test {
 protected:
  // Declared first, so the folder is destroyed last and outlives the chooser that lists it.
  TempFolder dir_;
  std::string workFolder_;
  test::FakeMessages messages_;
  // The chooser works on workFolder_ itself: Open reads the current string and an accepted choice
  // writes the shown folder back. Both arguments must therefore be declared above it.
  FileChooser chooser_{workFolder_, messages_};

  // Setting the folder after chooser_ was built is early enough, because the string is read at
  // Open.
  void SetUp() override { workFolder_ = dir_.Path(); }

  // Opens, types `name` and presses OK.
  bool OpenAndAccept(int saveMode, int dataMode, const std::string& name, int filter = -1) {
    // The order matters: Open empties the name and sets the filter list, so the filter and name
    // have to follow it. Accept then completes the name from the entry picked at that moment.
    chooser_.Open(Request(saveMode, dataMode));
    // The default of -1 leaves the entry that Open settled on, which may be one carried over from
    // the previous use.
    if (filter >= 0) chooser_.Lists().SelectFilter(filter);
    chooser_.SetName(name);
    return chooser_.Accept();
  }
};

// ---- the name: extension, folder parts, empty ------------------------------------

struct ExtensionCase {
  // One row of the naming table: the request's data mode, the filter entry to pick (-1 for none),
  // the typed name and the name expected after Accept.
  int dataMode;
  int filter;
  const char* typed;
  const char* chosen;
};

// Readable, stable case names in the test list.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
  *os << (c.dataMode == 1 ? "data " : c.filter == 1 ? "jpeg " : "bitmap ") << c.typed;
}

class ChooserExtension : public FileChooserTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ChooserExtension, AddsTheFilterExtensionOnlyWhenTheNameHasNone) {
  const ExtensionCase& c = GetParam();
  ASSERT_TRUE(OpenAndAccept(1, c.dataMode, c.typed, c.filter));
  EXPECT_EQ(chooser_.Name(), c.chosen);
  // The path is the shown folder, a slash and the completed name, so the added extension has to
  // appear here as well as in the name field.
  EXPECT_EQ(chooser_.Result().ChosenPath, dir_.Path() + "/" + c.chosen);
  EXPECT_EQ(chooser_.Result().ChooserAccepted, 1);
}

// What counts is having an extension, not a matching one: "a.txt" stays under the JPEG filter and
// "chart.JPG" under the bitmap one. Text after the last dot is enough, so "v1.2" ends in ".2" and
// gets no ".orv", and ".orvfile" is all extension. "a" under entry 1 has no dot and becomes
// "a.jpg".
INSTANTIATE_TEST_SUITE_P(Names, ChooserExtension,
                         ::testing::Values(ExtensionCase{1, -1, "pic", "pic.orv"},
                                           ExtensionCase{0, 0, "a", "a.bmp"},
                                           ExtensionCase{0, 1, "a", "a.jpg"},
                                           ExtensionCase{1, -1, "a.txt", "a.txt"},
                                           ExtensionCase{0, 1, "a.txt", "a.txt"},
                                           ExtensionCase{0, 0, "chart.JPG", "chart.JPG"},
                                           ExtensionCase{1, -1, "v1.2", "v1.2"},
                                           ExtensionCase{1, -1, ".orvfile", ".orvfile"},
                                           ExtensionCase{0, 1, "名前", "名前.jpg"}));

TEST_F(FileChooserTest, EmptyNameIsRefusedInBothModes) {
  for (int saveMode : {0, 1}) {
    chooser_.Open(Request(saveMode, 1));
    EXPECT_FALSE(chooser_.Accept());
    EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
  }
  // The recorder is not reset between the two passes, so it holds one error and one beep for each
  // mode.
  EXPECT_EQ(messages_.Errors, (std::vector<std::string>{NoFileText(), NoFileText()}));
  EXPECT_EQ(messages_.Beeps, 2);
  EXPECT_TRUE(messages_.Questions.empty());
}

class ChooserUnsafeName : public FileChooserTest, public ::testing::WithParamInterface<const char*> {};

// A name must never reach outside the shown folder, whatever the mode.
TEST_P(ChooserUnsafeName, IsRefusedAndNothingMoves) {
  // Accept is the step that stores a folder in workFolder_, so a refused name must leave the
  // string as it was.
  const std::string before = workFolder_;
  for (int saveMode : {0, 1}) {
    EXPECT_FALSE(OpenAndAccept(saveMode, 1, GetParam()));
    EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
    EXPECT_TRUE(chooser_.Result().ChosenPath.empty());
  }
  EXPECT_EQ(workFolder_, before);
  EXPECT_EQ(messages_.Errors, (std::vector<std::string>{BadNameText(), BadNameText()}));
  EXPECT_EQ(messages_.Beeps, 2);
}

// The cases climb to a parent, enter a subfolder, start at the root or end in a slash. "." and
// ".." hold no slash but name folders, so they need refusing too.
INSTANTIATE_TEST_SUITE_P(Names, ChooserUnsafeName,
                         ::testing::Values("../escape", "sub/pic", "/tmp/pic", ".", "..", "pic/", "../../etc/x.orv"));

// Only a dot after the last slash starts an extension, so "dir.x/pic" has none. "pic." gives "."
// and not an empty string, which sets it apart from a name without a dot. "..a" is an ordinary
// file name although it starts like a parent folder.
TEST(FileNameRules, ExtensionAndPlainName) {
  EXPECT_EQ(FileExtension("pic.orv"), ".orv");
  EXPECT_EQ(FileExtension("pic"), "");
  EXPECT_EQ(FileExtension("pic."), ".");
  EXPECT_EQ(FileExtension("a.b.c"), ".c");
  EXPECT_EQ(FileExtension("dir.x/pic"), "");
  EXPECT_TRUE(IsPlainFileName("a.orv"));
  EXPECT_TRUE(IsPlainFileName("..a"));
  EXPECT_TRUE(IsPlainFileName("a\\b"));  // a backslash is just a character here
  // The explicit length of 3 keeps the null byte inside the string. Built from the bare literal it
  // would stop at "a", which is a plain name.
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
  EXPECT_FALSE(IsPlainFileName(""));
}

// ---- the overwrite question -----------------------------------------------------

TEST_F(FileChooserTest, OverwriteQuestionComparesWithLetterCase) {
  dir_.Touch("pic.orv");

  // PIC.ORV is another file here: nothing to overwrite, nothing asked.
  ASSERT_TRUE(OpenAndAccept(1, 1, "PIC.ORV"));
  // "PIC.ORV" already has an extension, so it is compared as typed. Accepting it creates no file,
  // and the folder still holds only pic.orv for the next step.
  EXPECT_TRUE(messages_.Questions.empty());

  // pic becomes pic.orv, which is listed: asked, and No keeps the dialog open.
  messages_.Answers = {false};
  EXPECT_FALSE(OpenAndAccept(1, 1, "pic"));
  EXPECT_EQ(messages_.Questions, (std::vector<std::string>{OverwriteText()}));
  EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
  EXPECT_EQ(chooser_.Name(), "pic.orv");  // the field shows the completed name
  // Yes on the next try accepts the same dialog.
  messages_.Answers = {true};
  // No Open comes in between, so the field still holds "pic.orv". Accept runs the whole check
  // again and asks a second time, which gives the two questions and two beeps counted below.
  EXPECT_TRUE(chooser_.Accept());
  EXPECT_EQ(chooser_.Result().ChosenPath, dir_.Path() + "/pic.orv");
  EXPECT_EQ(messages_.Questions.size(), 2u);
  EXPECT_EQ(messages_.Beeps, 2);
}

// The second name lacks its extension and is completed to the existing pic.orv, so the completed
// name raises no question in load mode either.
TEST_F(FileChooserTest, LoadModeNeverAsks) {
  dir_.Touch("pic.orv");
  ASSERT_TRUE(OpenAndAccept(0, 1, "pic.orv"));
  ASSERT_TRUE(OpenAndAccept(0, 1, "pic"));
  EXPECT_TRUE(messages_.Questions.empty());
  EXPECT_EQ(messages_.Beeps, 0);
}

// A file the mask hides would be replaced all the same, so it is asked about.
TEST_F(FileChooserTest, FileHiddenByTheMaskIsAskedAboutToo) {
  dir_.Touch("notes.txt");
  chooser_.Open(Request(1, 1));
  // This proves the row is not listed, so the question below cannot come from the visible rows and
  // has to come from the folder's contents.
  ASSERT_TRUE(chooser_.Lists().Files().empty());
  messages_.Answers = {false};
  chooser_.SetName("notes.txt");
  EXPECT_FALSE(chooser_.Accept());
  EXPECT_EQ(messages_.Questions.size(), 1u);
}

// ---- double click -----------------------------------------------------------------

TEST_F(FileChooserTest, DoubleClickAcceptsTheRowAskingOnlyWhenSaving) {
  dir_.Touch("a.orv");
  dir_.Touch("b.orv");

  chooser_.Open(Request(0, 1));
  // Rows count from 0 in sorted order, so row 1 is b.orv. No name is typed: the double click fills
  // the field from the row and then accepts.
  ASSERT_TRUE(chooser_.DoubleClickFile(1));
  EXPECT_EQ(chooser_.Result().ChosenPath, dir_.Path() + "/b.orv");
  EXPECT_TRUE(messages_.Questions.empty());
  // The stored value is the row plus one, here 1 + 1 = 2, which leaves 0 free to mean that no row
  // was chosen.
  EXPECT_EQ(chooser_.ChooserLastIndex(), 2);

  // The answers are used in order, one for each question: No for the first double click on row 0
  // and Yes for the second.
  messages_.Answers = {false, true};
  chooser_.Open(Request(1, 1));
  EXPECT_FALSE(chooser_.DoubleClickFile(0));
  EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
  EXPECT_EQ(chooser_.Name(), "a.orv");
  EXPECT_TRUE(chooser_.DoubleClickFile(0));
  EXPECT_EQ(chooser_.Result().ChosenPath, dir_.Path() + "/a.orv");
  EXPECT_EQ(messages_.Questions.size(), 2u);

  // Beside the rows: no empty name is accepted.
  chooser_.Open(Request(0, 1));
  // With two files the valid rows are 0 and 1, so 2 is one past the end and -1 stands for no row
  // at all.
  EXPECT_FALSE(chooser_.DoubleClickFile(2));
  EXPECT_FALSE(chooser_.DoubleClickFile(-1));
  EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
}

// ---- opening: answer cleared, filter, folder, last row -----------------------------------

TEST_F(FileChooserTest, CancelAndTitleBarCloseLeaveTheChoiceNotAccepted) {
  // An accepted choice is made first so that the later Open has an old answer to clear. Without it
  // the checks for 0 would pass on a fresh chooser anyway.
  ASSERT_TRUE(OpenAndAccept(1, 1, "first"));
  ASSERT_EQ(chooser_.Result().ChooserAccepted, 1);

  chooser_.Open(Request(1, 1));
  chooser_.SetName("second");
  chooser_.Cancel();
  EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
  // Typing a name does not build a path; only Accept does, so the cancelled "second" leaves
  // nothing behind.
  EXPECT_TRUE(chooser_.Result().ChosenPath.empty());

  // No file first.orv was ever created, since Accept only picks a path. Load mode accepts the name
  // without checking that the file exists.
  ASSERT_TRUE(OpenAndAccept(0, 1, "first.orv"));
  chooser_.Open(Request(0, 1));  // closed by the title bar: nothing else happens
  EXPECT_EQ(chooser_.Result().ChooserAccepted, 0);
}

TEST_F(FileChooserTest, CaptionAndFilterFollowTheRequest) {
  chooser_.Open(Request(1, 1));
  EXPECT_EQ(chooser_.Caption(), "ファイル保存");
  EXPECT_EQ(chooser_.Lists().FilterText(), DataFilter());
  // The size is asserted before the entry is read, because indexing an empty list would be
  // undefined.
  ASSERT_EQ(chooser_.Lists().Filters().size(), 1u);
  EXPECT_EQ(chooser_.Lists().Filters()[0].Text, "Orv Fax データファイル (*.orv)");
  EXPECT_EQ(chooser_.Lists().Mask(), "*.orv");

  chooser_.Open(Request(0, 0));
  EXPECT_EQ(chooser_.Caption(), "ファイル読込");
  ASSERT_EQ(chooser_.Lists().Filters().size(), 2u);
  EXPECT_EQ(chooser_.Lists().Filters()[1].Text, "JPEGファイル(*.jpg)");
  EXPECT_EQ(chooser_.Lists().Mask(), "*.bmp");
}

// The entry picked last stays while consecutive uses are of the same kind,
// and is the format the caller gets.
TEST_F(FileChooserTest, SameFilterTextKeepsThePickedEntry) {
  ASSERT_TRUE(OpenAndAccept(1, 0, "a", 1));
  EXPECT_EQ(chooser_.Result().ChosenFilter, 1);

  // This request brings the same filter text as the one before, so entry 1 and its mask survive
  // the new opening.
  chooser_.Open(Request(1, 0));
  EXPECT_EQ(chooser_.Lists().FilterIndex(), 1);
  EXPECT_EQ(chooser_.Lists().Mask(), "*.jpg");

  // The data request replaces the filter text, which resets the pick to entry 0. Going back to
  // pictures is another change, so the earlier JPEG pick is not restored.
  chooser_.Open(Request(0, 1));
  chooser_.Open(Request(1, 0));
  EXPECT_EQ(chooser_.Lists().FilterIndex(), 0);

  // The comparison ignores letter case.
  FolderLists lists("*.bmp");
  lists.SetFilterText(PictureFilter());
  lists.SelectFilter(1);
  lists.SetFilterText("ビットマップファイル (*.BMP)|*.BMP|JPEGファイル(*.JPG)|*.JPG");
  EXPECT_EQ(lists.FilterIndex(), 1);
  // A different text starts again at entry 0. The data filter has a single entry, so a kept index
  // of 1 would lie outside it.
  lists.SetFilterText(DataFilter());
  EXPECT_EQ(lists.FilterIndex(), 0);
}

TEST_F(FileChooserTest, FolderIsCarriedToTheNextUseAndToAutoSave) {
  ReceptionEngine engine;
  // The chooser is built on the engine's own folder string, so an accepted choice changes the
  // auto-save folder with no copying step. The engine is declared first because it has to outlive
  // the chooser.
  FileChooser chooser(engine.AutoSave.WorkFolder, messages_);
  const std::string d = dir_.Folder("charts");

  // An export into D ...
  chooser.Open(Request(1, 0));
  // MoveTo changes only the lists. The engine's folder follows at Accept, which is why it is
  // checked after that call.
  ASSERT_TRUE(chooser.Lists().MoveTo(d));
  chooser.SetName("wx");
  ASSERT_TRUE(chooser.Accept());
  EXPECT_EQ(engine.AutoSave.WorkFolder, d);
  EXPECT_EQ(chooser.Result().ChosenPath, d + "/wx.bmp");

  // ... the next data save opens in D ...
  chooser.Open(Request(1, 1));
  EXPECT_EQ(chooser.Lists().Folder(), d);

  // ... and auto save writes into D.
  engine.AutoSave.NameHook = [] { return std::string("202403081530"); };
  // The hook supplies a fixed name in place of a generated one, so the file to look for is known.
  // The save kind is left at its default, the data file, hence the .orv ending.
  test::Set(engine.State.LineCount, 3);
  engine.SavePicture();
  EXPECT_TRUE(fs::exists(d + "/202403081530.orv"));
}

TEST_F(FileChooserTest, MissingWorkFolderLeavesTheListsWhereTheyWere) {
  const std::string d = dir_.Folder("here");
  chooser_.Open(Request(0, 1));
  chooser_.Lists().MoveTo(d);
  // The earlier MoveTo was never accepted, so workFolder_ did not take d. It now names a folder
  // that does not exist, Open cannot go there, and the lists stay in d.
  workFolder_ = dir_.Path() + "/gone";
  chooser_.Open(Request(0, 1));
  EXPECT_EQ(chooser_.Lists().Folder(), d);
  // The shown folder itself vanishing falls back to its parent.
  fs::remove(d);
  // Now the work folder and the shown folder are both gone, so Open has to climb from d to the
  // nearest folder that still exists.
  chooser_.Open(Request(0, 1));
  EXPECT_EQ(chooser_.Lists().Folder(), dir_.Path());
}

TEST_F(FileChooserTest, LastAcceptedRowIsHighlightedOnlyWhileTheListIsLongEnough) {
  dir_.Touch("a.orv");
  dir_.Touch("b.orv");
  chooser_.Open(Request(0, 1));
  EXPECT_EQ(chooser_.Lists().SelectedFile(), -1);
  // A click selects the row and copies its text into the name field, but accepts nothing until
  // Accept is called.
  chooser_.ClickFile(1);
  EXPECT_EQ(chooser_.Name(), "b.orv");
  ASSERT_TRUE(chooser_.Accept());
  EXPECT_EQ(chooser_.ChooserLastIndex(), 2);

  chooser_.Open(Request(0, 1));
  // The stored 2 means row 1, and two files are enough for it. The highlight alone does not fill
  // the name, so an immediate Accept would still be refused as empty.
  EXPECT_EQ(chooser_.Lists().SelectedFile(), 1);
  EXPECT_EQ(chooser_.Name(), "");

  // A typed name without a highlighted row records none.
  fs::remove(dir_.Path() + "/b.orv");
  // One file is left while the stored value is 2, so row 1 no longer exists and nothing is
  // highlighted.
  chooser_.Open(Request(1, 1));
  EXPECT_EQ(chooser_.Lists().SelectedFile(), -1);
  chooser_.SetName("c");
  ASSERT_TRUE(chooser_.Accept());
  // Accepting without a highlighted row overwrites the old 2 with 0, so the next opening
  // highlights nothing.
  EXPECT_EQ(chooser_.ChooserLastIndex(), 0);
}

// ---- the lists ----------------------------------------------------------------------

TEST_F(FileChooserTest, ListsShowTheChainSubfoldersAndMatchingFiles) {
  dir_.Touch("b.BMP");
  dir_.Touch("a.bmp");
  dir_.Touch("c.jpg");
  // This name fits *.bmp, so its absence below shows that names starting with a dot are left out
  // whatever the mask.
  dir_.Touch(".hidden.bmp");
  // Plain byte order would put "Zeta" before "alpha"; the order expected below ignores letter
  // case.
  dir_.Folder("Zeta");
  dir_.Folder("alpha");
  dir_.Folder(".cache");

  FolderLists lists("*.bmp");
  ASSERT_TRUE(lists.MoveTo(dir_.Path()));
  EXPECT_EQ(lists.Files(), (std::vector<std::string>{"a.bmp", "b.BMP"}));
  lists.SetFilterText(PictureFilter());
  // Picking an entry rebuilds the file rows for the current folder at once, with no further
  // MoveTo.
  lists.SelectFilter(1);
  EXPECT_EQ(lists.Files(), (std::vector<std::string>{"c.jpg"}));

  const auto& folders = lists.Folders();
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders.front().Name, "/");
  EXPECT_EQ(folders.front().Path, "/");
  // The rows run from "/" down to the shown folder and then list its subfolders. The two
  // subfolders come last, so size - 2 is the first of them and the row before it is the shown
  // folder. For /tmp/x the rows are /, tmp, x, alpha and Zeta: the size is 5, chain is 3 and row 2
  // is x.
  const std::size_t chain = folders.size() - 2;
  EXPECT_EQ(folders[chain - 1].Path, dir_.Path());
  EXPECT_TRUE(folders[chain - 1].Open);
  EXPECT_EQ(folders[chain].Name, "alpha");
  EXPECT_EQ(folders[chain + 1].Name, "Zeta");
  EXPECT_EQ(folders[chain].Path, dir_.Path() + "/alpha");
  EXPECT_EQ(folders[chain].Depth, folders[chain - 1].Depth + 1);
  EXPECT_FALSE(folders[chain].Open);

  // A file and an empty path are both refused, and a refused move leaves the lists where they
  // were.
  EXPECT_FALSE(lists.MoveTo(dir_.Path() + "/a.bmp"));
  EXPECT_FALSE(lists.MoveTo(""));
  EXPECT_EQ(lists.Folder(), dir_.Path());
}

TEST(FolderListRules, MasksFiltersAndPaths) {
  struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
  };
  // "*" may stand for nothing, so "*.bmp" matches ".bmp". "?" takes exactly one character: for
  // "ac.jpg" it uses up the c and the next c of the mask meets the dot. "*.*" needs a real dot, so
  // "noext" fails.
  const MaskCase cases[] = {{"*.orv", "a.orv", true},   {"*.orv", "A.ORV", true},  {"*.orv", "a.orvx", false},
                            {"*.orv", "orv", false},    {"*.bmp", ".bmp", true},   {"*", "anything", true},
                            {"a?c.*", "abc.jpg", true}, {"a?c.*", "ac.jpg", false}, {"*.*", "noext", false}};
  for (const MaskCase& c : cases) EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;

  const auto entries = ParseFilter(AutoSaveFilter());
  ASSERT_EQ(entries.size(), 3u);
  // This text has a space before the bracket, unlike the JPEG entry of PictureFilter, so the two
  // filter texts cannot be swapped.
  EXPECT_EQ(entries[2].Text, "JPEGファイル (*.jpg)");
  EXPECT_EQ(entries[2].Mask, "*.jpg");

  // The root already ends in a slash, so none is added; joining blindly would give "//a.orv".
  EXPECT_EQ(JoinPath("/", "a.orv"), "/a.orv");
  EXPECT_EQ(JoinPath("/home/u", "a.orv"), "/home/u/a.orv");
}

// ---- the auto-save settings dialog ----------------------------------------------------

class AutoSaveSettingsTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  AutoSaveOptions options_;
  bool restart_ = true;
  // The settings object writes accepted values straight into options_ and restart_, so both are
  // declared before it.
  AutoSaveSettings settings_{options_, restart_};
};

TEST_F(AutoSaveSettingsTest, OkTakesThePendingValues) {
  const std::string d = dir_.Folder("auto");
  settings_.Open();
  EXPECT_EQ(settings_.Kind(), 0);
  EXPECT_EQ(settings_.Lists().Mask(), "*.orv");
  settings_.Lists().MoveTo(d);
  // The kind is the index of the filter entry: 0 data file, 1 bitmap, 2 JPEG. It also decides the
  // mask shown at the next opening.
  settings_.SelectKind(2);
  settings_.SetSize(3);
  settings_.SetRestart(false);
  // Until this call the picks are only pending. Accept copies the folder, kind, size and restart
  // flag into options_ and restart_ together.
  settings_.Accept();
  EXPECT_EQ(settings_.AutoSaveAccepted, 1);
  EXPECT_EQ(options_.WorkFolder, d);
  EXPECT_EQ(options_.Kind, AutoSaveKind::Jpeg);
  EXPECT_EQ(options_.AutoSaveSize, 3);
  EXPECT_FALSE(restart_);

  // The next opening shows them, in the work folder.
  settings_.Open();
  EXPECT_EQ(settings_.AutoSaveAccepted, 0);
  EXPECT_EQ(settings_.Kind(), 2);
  EXPECT_EQ(settings_.Lists().Mask(), "*.jpg");
  EXPECT_EQ(settings_.Size(), 3);
  EXPECT_FALSE(settings_.Restart());
  EXPECT_EQ(settings_.Lists().Folder(), d);
}

TEST_F(AutoSaveSettingsTest, CancelKeepsEverything) {
  // The kind and size differ from their defaults, so the test would notice a cancel that reset
  // them as well as one that stored the picks.
  options_.WorkFolder = dir_.Path();
  options_.Kind = AutoSaveKind::Bitmap;
  options_.AutoSaveSize = 2;
  // The first pass calls Cancel. The second calls nothing after the picks, which is how a title
  // bar close looks to this class.
  for (bool titleBar : {false, true}) {
    settings_.Open();
    settings_.Lists().MoveTo(dir_.Folder("elsewhere"));
    settings_.SelectKind(0);
    settings_.SetSize(1);
    settings_.SetRestart(false);
    if (!titleBar) settings_.Cancel();
    EXPECT_EQ(settings_.AutoSaveAccepted, 0);
    EXPECT_EQ(options_.WorkFolder, dir_.Path());
    EXPECT_EQ(options_.Kind, AutoSaveKind::Bitmap);
    EXPECT_EQ(options_.AutoSaveSize, 2);
    EXPECT_TRUE(restart_);
  }
  // And the dialog shows the kept values again.
  settings_.Open();
  EXPECT_EQ(settings_.Kind(), 1);
  EXPECT_EQ(settings_.Size(), 2);
  EXPECT_TRUE(settings_.Restart());
}

TEST_F(AutoSaveSettingsTest, SizeGroupOnlyForPictureKinds) {
  settings_.Open();
  // The array is indexed by kind, not by loop step. The picks 1, 0, 2, 0 return to the data kind
  // twice, so switching the group off is tested as well as switching it on.
  const bool expected[] = {false, true, true};
  for (int kind : {1, 0, 2, 0}) {
    settings_.SelectKind(kind);
    EXPECT_EQ(settings_.SizeGroupEnabled(), expected[kind]) << kind;
  }
  settings_.SetSize(4);
  settings_.SetSize(0);
  // After the 0 the size reads 1, so 0 is never kept as a size.
  EXPECT_EQ(settings_.Size(), 1);
}

// ---- the fake seam the storage code is tested with -----------------------------------------

TEST_F(FileChooserTest, FakeChooserPlaysItsScriptThroughTheRules) {
  test::FakeChooser fake(workFolder_, messages_);
  test::ChooserStep jpeg;
  jpeg.filter = 1;
  jpeg.name = "a";
  test::ChooserStep cancel;
  cancel.cancel = true;
  test::ChooserStep unsafe;
  unsafe.name = "sub/x";
  // Each Run plays one step against the real name rules: "a" with entry 1 becomes a.jpg, the
  // cancel accepts nothing, and "sub/x" is refused with the one error checked below.
  fake.Steps = {jpeg, cancel, unsafe};
  FileChooserRequest request = Request(1, 0);
  EXPECT_TRUE(fake.Run(request));
  EXPECT_EQ(request.ChosenPath, dir_.Path() + "/a.jpg");
  EXPECT_EQ(request.ChosenFilter, 1);
  EXPECT_FALSE(fake.Run(request));
  EXPECT_FALSE(fake.Run(request));
  EXPECT_EQ(messages_.Errors, (std::vector<std::string>{BadNameText()}));
  EXPECT_FALSE(fake.Run(request));  // script used up: closed
  // The fourth Run had no step left, but its request is still recorded.
  EXPECT_EQ(fake.Requests.size(), 4u);
}

// Saving and loading by hand through the chooser's rules: the modes asked
// for, the file the chooser names, and cancel writing nothing.
TEST_F(FileChooserTest, StorageButtonsAskThroughTheChooser) {
  ReceptionEngine engine;
  // The fake shares the engine's folder string, so the folder taken by the save step is where the
  // load step opens.
  test::FakeChooser fake(engine.AutoSave.WorkFolder, messages_);
  engine.Storage.ChooseFile = ChooseThrough(fake);
  // There is no window in this test, so the redraw is replaced by a function that does nothing.
  engine.Storage.RedrawWholePicture = [] {};
  const std::string d = dir_.Folder("saved");
  test::Set(engine.State.LineCount, 6);
  // Row r is filled with 40 + r, so each row has its own value and row 5 holds 45.
  for (int r = 0; r < 6; ++r) std::memset(engine.Picture.Store.Row(r), 40 + r, kStoreColumns);

  test::ChooserStep save;
  save.folder = d;
  save.name = "chart";
  test::ChooserStep cancel;
  cancel.cancel = true;
  test::ChooserStep load;
  // Row 0 is chart.orv, the only file in the folder carried over from the save step.
  load.doubleClickRow = 0;
  fake.Steps = {cancel, save, load};

  engine.Storage.Button5Click();
  EXPECT_TRUE(fs::is_empty(d));
  engine.Storage.Button5Click();
  ASSERT_TRUE(fs::exists(d + "/chart.orv"));
  EXPECT_EQ(engine.AutoSave.WorkFolder, d);

  // The line count and row 5 are wiped so that the checks after loading can pass only with values
  // read back from the file.
  test::Set(engine.State.LineCount, 0);
  std::memset(engine.Picture.Store.Row(5), 0, kStoreColumns);
  engine.Storage.Button4Click();
  EXPECT_EQ(engine.State.LineCount, 6);
  EXPECT_EQ(engine.Picture.Store.Row(5)[0], 45);

  ASSERT_EQ(fake.Requests.size(), 3u);
  // Each pair is the save mode and the data mode: two presses of the save button, then one of the
  // load button.
  const int modes[3][2] = {{1, 1}, {1, 1}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake.Requests[static_cast<std::size_t>(i)].ChooserSaveMode, modes[i][0]);
    EXPECT_EQ(fake.Requests[static_cast<std::size_t>(i)].ChooserDataMode, modes[i][1]);
  }
  EXPECT_TRUE(messages_.Errors.empty());
}

}  // namespace
}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "storage/DataFile.h"
#include "support/FakeSeams.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// The tests compare questions by exact text, so this has to match, character for character, what
// Button1 and Button2 ask before they clear a picture.
constexpr const char* kClearQuestion = "画像を消去します。よろしいですか？";
// Asked when Button3 is pressed over a picture. It is kept apart from the plain clear question so
// that a row also proves which of the two was asked.
constexpr const char* kAutoQuestion =
    "自動開始・終了機能を有効にするためには\n画像を消去しなければなりません。\n画像を消去しますか？";

// The order fixes which character of an expected string belongs to which button, in both tables of
// this file. In "11111110", for example, the last character says that Button11 is disabled.
// Reordering the array silently changes the meaning of every such string.
constexpr Button kPictureButtons[] = {Button::Button1, Button::Button4,  Button::Button5,
                                      Button::Button6, Button::Button7,  Button::Button8,
                                      Button::Button10, Button::Button11};

// What the operator, the tone detector or the sweep does. The window flips a
// toggle button's shown state before it calls the click handler.
enum class Ev {
  // AutoSaveOk and AutoSaveCancel both flip SpeedButton3 and differ only in the dialog answer
  // passed to its handler. The tones and the end of the sweep go straight to the controls without
  // a button.
  ClickSweep, ClickClear, ClickAuto, AutoSaveOk, AutoSaveCancel, ClickSync, SyncLength,
  DrumSpeed, StartTone, StopTone, EndOfSweep,
  // Set-up shortcuts: a painted column, a loaded picture, no restart at the end.
  Paint, Load, NoRestart,
};

// Bit i of `pictureEnabled` is Button1, 4, 5, 6, 7, 8, 10, 11 in that order
// (read left to right).
struct ControlsCase {
  // Also becomes the suffix of the GoogleTest name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  // Applied in order to a new engine. These steps must not ask a question: the test stops if one
  // does, because the answers are queued after them.
  std::vector<Ev> before;
  Ev event;
  bool answer;  // to every question asked by the event
  // Flags after the event.
  bool sweeping, autoControl, autoSave;
  // Shown states.
  bool b2Down, b3Down, sb3Down, sb1Down;
  // Enabled states.
  bool b2On, b3On, sb3On;
  const char* pictureEnabled;
  // The complete list in the order asked. Its size is also the expected number of beeps, one for
  // each question.
  std::vector<std::string> questions;
  // When false, the sweep column must be the same as just before the event, and a marker point
  // that was painted or loaded must still be there.
  bool cleared;  // store, counters and display were cleared
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing
// parameter instead of a dump of its bytes.
void PrintTo(const ControlsCase& c, std::ostream* os) { *os << c.name; }

// Runs one row of the table on its own engine. Events go in through Click and Apply, which call
// the handlers directly with fakes behind the engine's window seams, so no real window is needed.
class ControlsTable : public ::testing::TestWithParam<ControlsCase> {
 protected:
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files. The engine is given the addresses of the fakes, so the test can read what was
  // asked and shown.
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) / ("controls-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    e = std::make_unique<ReceptionEngine>();
    e->Window.Set(&progress, &messages, &text);
    e->AutoSave.WorkFolder = folder.string();
    // Each call gives a new name, picture1, then picture2, so a second save within a row does not
    // meet the file of the first.
    e->AutoSave.NameHook = [this] { return "picture" + std::to_string(++saves); };
  }
  // Every row in one process uses the same path, so the files of a saving row have to go before
  // the next row starts.
  void TearDown() override { fs::remove_all(folder); }

  // Covers the buttons whose handlers take no argument. SpeedButton3 is handled in Apply because
  // its handler also needs the answer of the dialog.
  void Click(Button b) {
    // The flip comes first because the handlers take Down as the new state. Called without it, a
    // press would look like a release.
    e->Controls[b].Down = !e->Controls[b].Down;
    switch (b) {
      case Button::Button1: e->Controls.Button1Click(); break;
      case Button::Button2: e->Controls.Button2Click(); break;
      case Button::Button3: e->Controls.Button3Click(); break;
      case Button::SpeedButton1: e->Controls.SpeedButton1Click(); break;
      // FAIL leaves this helper only. The test body goes on, but the row is already marked as
      // failed.
      default: FAIL() << "not a receive button";
    }
  }

  // Turns one table event into the call the window, the detector or the sweep would make. Both the
  // set-up steps and the tested event go through here, so a starting state is reached by the same
  // handlers that are being tested.
  void Apply(Ev ev) {
    ReceiveControls& c = e->Controls;
    switch (ev) {
      case Ev::ClickSweep: Click(Button::Button2); break;
      case Ev::ClickClear: Click(Button::Button1); break;
      case Ev::ClickAuto: Click(Button::Button3); break;
      case Ev::ClickSync: Click(Button::SpeedButton1); break;
      case Ev::AutoSaveOk:
      case Ev::AutoSaveCancel:
        // The flip happens whatever the dialog answers, so a cancelled dialog shows whether the
        // handler puts the button back up. A second AutoSaveOk flips it from down to up and so
        // stands for a release.
        c[Button::SpeedButton3].Down = !c[Button::SpeedButton3].Down;
        c.SpeedButton3Click(ev == Ev::AutoSaveOk);
        break;
      case Ev::SyncLength: c.ComboBox4Change(5); break;
      case Ev::DrumSpeed: c.ComboBox5Change(1); break;
      case Ev::StartTone: c.AutomaticStart(); break;
      case Ev::StopTone: c.AutomaticStop(); break;
      case Ev::EndOfSweep: c.EndOfSweep(); break;
      case Ev::Paint:
        // Column 5 and 15 lines belong together, three lines to a column. A column above 0 is what
        // makes the display count as holding a picture.
        test::Set(e->State.SweepColumn, 5);
        test::Set(e->State.LineCount, 15);
        // A marker point. After the event it reads 0 if the store was cleared and 200 if the
        // picture was kept.
        e->Picture.Store.Row(3)[100] = 200;
        break;
      case Ev::Load:
        // A picture that did not come from a sweep: it has 300 lines, and the same marker tells
        // later whether it was kept.
        e->Picture.TakeOverLines(300);
        e->Picture.Store.Row(3)[100] = 200;
        break;
      // Has to be applied before the sweep ends. With the setting left on, an automatically saved
      // picture is followed at once by a new sweep.
      case Ev::NoRestart: e->Settings.RestartSweepAtEnd = false; break;
    }
  }

  fs::path folder;
  std::unique_ptr<ReceptionEngine> e;
  test::FakeProgress progress;
  test::FakeMessages messages;
  test::FakeTextPainter text;
  // Counts the names handed out by NameHook, not the files written.
  int saves = 0;
};

// Brings the engine into the row's starting state, applies the one event and compares everything
// the operator could notice: flags, button states, questions, beeps and the picture itself.
TEST_P(ControlsTable, EventLeadsToTheExpectedState) {
  const ControlsCase& c = GetParam();
  for (Ev ev : c.before) Apply(ev);
  // A question during set-up would find no queued answer and would also be mixed into the list
  // compared below, so the row ends here.
  ASSERT_TRUE(messages.Questions.empty()) << "set-up asked a question";
  // Taken after the set-up and before the event, because painted rows start at column 5 and the
  // others at 0.
  const int columnBefore = e->State.SweepColumn;
  // Four copies are more than any row needs, as each expects one question at most. An unexpected
  // extra question then shows up in the list comparison with an answer ready for it.
  for (int n = 0; n < 4; ++n) messages.Answers.push_back(c.answer);

  Apply(c.event);

  const ReceiverState& s = e->State;
  EXPECT_EQ(s.Sweeping != 0, c.sweeping);
  EXPECT_EQ(s.AutoControlArmed != 0, c.autoControl);
  EXPECT_EQ(s.AutoSaveArmed != 0, c.autoSave);
  EXPECT_EQ(e->Controls[Button::Button2].Down, c.b2Down);
  EXPECT_EQ(e->Controls[Button::Button3].Down, c.b3Down);
  EXPECT_EQ(e->Controls[Button::SpeedButton3].Down, c.sb3Down);
  EXPECT_EQ(e->Controls[Button::SpeedButton1].Down, c.sb1Down);
  EXPECT_EQ(e->Controls[Button::Button2].Enabled, c.b2On);
  EXPECT_EQ(e->Controls[Button::Button3].Enabled, c.b3On);
  EXPECT_EQ(e->Controls[Button::SpeedButton3].Enabled, c.sb3On);
  std::string picture;
  // Builds the string in the order of kPictureButtons. A single comparison then shows all eight
  // states at once, "00000000" while reception holds the picture.
  for (Button b : kPictureButtons) picture += e->Controls[b].Enabled ? '1' : '0';
  EXPECT_EQ(picture, c.pictureEnabled);
  EXPECT_EQ(messages.Questions, c.questions);
  EXPECT_EQ(messages.Beeps, static_cast<int>(c.questions.size()));

  if (c.cleared) {
    EXPECT_EQ(s.SweepColumn, 0);
    EXPECT_EQ(s.LineCount, 0);
    EXPECT_EQ(s.PictureLoaded, 0);
    EXPECT_EQ(e->Picture.Store.Row(3)[100], 0);
  } else {
    EXPECT_EQ(s.SweepColumn, columnBefore);
    // The marker exists only after a painted or loaded set-up. A row such as a manual sweep at
    // column 0 has nothing to look for, so the check is skipped there.
    if (columnBefore > 0 || s.PictureLoaded) {
      EXPECT_EQ(e->Picture.Store.Row(3)[100], 200);
    }
  }
  // The other buttons are never touched.
  for (Button b : {Button::Button9, Button::SpeedButton2, Button::BitBtn1}) {
    EXPECT_TRUE(e->Controls[b].Enabled);
  }
  // Clearing and saving mark the engine busy and show progress. Both must be over when the handler
  // returns, or later operations would be refused.
  EXPECT_EQ(s.Busy, 0);
  EXPECT_FALSE(progress.Visible);
}

using E = Ev;
const std::vector<std::string> kNone;
const std::vector<std::string> kClear{kClearQuestion};
const std::vector<std::string> kAuto{kAutoQuestion};

// Start-up states reached by real events.
const std::vector<Ev> kManual{E::ClickSweep};
// Automatic control is armed but no start tone has come, so nothing sweeps and the picture buttons
// are already locked.
const std::vector<Ev> kWaiting{E::ClickAuto};
// Paint has to come last. Painted first, the picture would make ClickAuto ask its question and
// fail the set-up check; left out, a stop tone would be ignored because the first column is not
// complete.
const std::vector<Ev> kAutoSweep{E::ClickAuto, E::StartTone, E::Paint};
// AutoSaveOk follows ClickAuto because SpeedButton3 is enabled once automatic control is armed.
const std::vector<Ev> kAutoSaving{E::ClickAuto, E::AutoSaveOk, E::StartTone, E::Paint};

// clang-format off
const ControlsCase kCases[] = {
  // name, before, event, answer,
  //   sweeping autoCtl autoSave, b2Down b3Down sb3Down sb1Down, b2On b3On sb3On, picture, questions, cleared
  {"StartupState", {}, E::NoRestart, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"IdleSweepOnEmptyDisplayStartsWithoutQuestion", {}, E::ClickSweep, true,
    true, false, false, true, false, false, true, true, true, false, "00000000", kNone, false},
  {"ManualSweepReleasedUnlocks", kManual, E::ClickSweep, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"SweepOverPictureYesClears", {E::Paint}, E::ClickSweep, true,
    true, false, false, true, false, false, true, true, true, false, "00000000", kClear, true},
  {"SweepOverPictureNoContinuesAtColumn", {E::Paint}, E::ClickSweep, false,
    true, false, false, true, false, false, true, true, true, false, "00000000", kClear, false},
  {"SweepOverLoadedPictureYesClears", {E::Load}, E::ClickSweep, true,
    true, false, false, true, false, false, true, true, true, false, "00000000", kClear, true},
  {"ClearOnEmptyDisplayDoesNothing", {}, E::ClickClear, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"ClearAnsweredNoKeepsThePicture", {E::Paint}, E::ClickClear, false,
    false, false, false, false, false, false, true, true, true, false, "11111111", kClear, false},
  {"ClearAnsweredYes", {E::Paint}, E::ClickClear, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kClear, true},
  {"ClearLoadedPicture", {E::Load}, E::ClickClear, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kClear, true},
  {"AutoOnEmptyDisplayArmsWithoutQuestion", {}, E::ClickAuto, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kNone, false},
  {"AutoOverPictureNoLeavesButtonUp", {E::Paint}, E::ClickAuto, false,
    false, false, false, false, false, false, true, true, true, false, "11111111", kAuto, false},
  {"AutoOverPictureYesClearsAndArms", {E::Paint}, E::ClickAuto, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kAuto, true},
  {"WaitingAutoReleasedGoesIdle", kWaiting, E::ClickAuto, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"WaitingSyncReleasedKeepsButtons", kWaiting, E::ClickSync, true,
    false, false, false, false, true, false, false, true, true, true, "00000000", kNone, false},
  {"WaitingSyncLengthKeepsButtons", kWaiting, E::SyncLength, true,
    false, false, false, false, true, false, true, true, true, true, "00000000", kNone, false},
  {"ManualAutoPressedGoesAutomatic", kManual, E::ClickAuto, true,
    true, true, false, true, true, false, true, true, true, true, "00000000", kNone, false},
  {"AutomaticAutoReleasedGoesManual", kAutoSweep, E::ClickAuto, true,
    true, false, false, true, false, false, true, true, true, false, "00000000", kNone, false},
  {"AutomaticSyncReleasedGoesManualButtonsShown", kAutoSaving, E::ClickSync, true,
    true, false, false, true, true, true, false, true, true, true, "00000000", kNone, false},
  {"AutomaticSyncLengthGoesManualButtonsShown", kAutoSaving, E::SyncLength, true,
    true, false, false, true, true, true, true, true, true, true, "00000000", kNone, false},
  {"WaitingStartToneSweeps", kWaiting, E::StartTone, true,
    true, true, false, true, true, false, true, true, true, true, "00000000", kNone, false},
  {"WaitingSweepPressedSweepsAutomatically", kWaiting, E::ClickSweep, true,
    true, true, false, true, true, false, true, true, true, true, "00000000", kNone, false},
  {"AutomaticSweepReleasedWaitsLocked", kAutoSweep, E::ClickSweep, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kNone, false},
  {"StopToneWithAutoSaveSavesAndWaits", kAutoSaving, E::StopTone, true,
    false, true, true, false, true, true, true, true, true, true, "00000000", kNone, true},
  {"StopToneWithoutAutoSaveGoesIdle", kAutoSweep, E::StopTone, true,
    false, false, false, false, false, false, true, true, true, true, "11111111", kNone, false},
  {"EndWithAutoSaveAndRestartSweepsOn", kAutoSaving, E::EndOfSweep, true,
    true, true, true, true, true, true, true, true, true, true, "00000000", kNone, true},
  // Waiting for the next start signal, as every waiting state: nothing may
  // work on the picture that signal will be received into.
  {"EndWithAutoSaveNoRestartWaitsLocked", {E::NoRestart, E::ClickAuto, E::AutoSaveOk, E::StartTone, E::Paint},
    E::EndOfSweep, true,
    false, true, true, false, true, true, true, true, true, true, "00000000", kNone, true},
  {"NextStartToneLocksEveryPictureButton",
    {E::NoRestart, E::ClickAuto, E::AutoSaveOk, E::StartTone, E::Paint, E::EndOfSweep}, E::StartTone, true,
    true, true, true, true, true, true, true, true, true, true, "00000000", kNone, false},
  {"AutomaticEndWithoutAutoSaveGoesIdle", kAutoSweep, E::EndOfSweep, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"ManualEndGoesIdle", kManual, E::EndOfSweep, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"ManualEndWithAutoSaveSavesAndGoesIdle",
    {E::ClickAuto, E::ClickSync, E::ClickSync, E::ClickSweep, E::AutoSaveOk, E::Paint}, E::EndOfSweep, true,
    false, false, true, false, true, true, true, true, true, true, "11111111", kNone, true},
  {"StopToneWhileWaitingChangesNothing", kWaiting, E::StopTone, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kNone, false},
  {"StartToneWhileManualChangesNothing", kManual, E::StartTone, true,
    true, false, false, true, false, false, true, true, true, false, "00000000", kNone, false},
  {"StopToneBeforeFirstColumnIgnored", {E::ClickAuto, E::StartTone}, E::StopTone, true,
    true, true, false, true, true, false, true, true, true, true, "00000000", kNone, false},
  {"AutoAfterSyncReleaseRearmsAndStaysDown", {E::ClickAuto, E::ClickSync}, E::ClickAuto, true,
    false, true, false, false, true, false, false, true, true, true, "00000000", kNone, false},
  {"AutoSaveDialogCancelledStaysUp", kWaiting, E::AutoSaveCancel, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kNone, false},
  {"AutoSaveDialogAcceptedArms", kWaiting, E::AutoSaveOk, true,
    false, true, true, false, true, true, true, true, true, true, "00000000", kNone, false},
  {"AutoSaveReleasedDisarms", {E::ClickAuto, E::AutoSaveOk}, E::AutoSaveOk, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kNone, false},
  {"AutoReleasedDisarmsAutoSave", {E::ClickAuto, E::AutoSaveOk}, E::ClickAuto, true,
    false, false, false, false, false, false, true, true, true, false, "11111111", kNone, false},
  {"DrumSpeedWhileWaitingChangesNoButton", kWaiting, E::DrumSpeed, true,
    false, true, false, false, true, false, true, true, true, true, "00000000", kNone, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ReceiveStates, ControlsTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- single behaviours outside the table ---------------------------------

class ControlsTest : public ::testing::Test {
 protected:
  // One test also calls this inside its loop to get a fresh engine for each case. The fakes are
  // not renewed by it, so such a test must set the answers again itself.
  void SetUp() override {
    e = std::make_unique<ReceptionEngine>();
    e->Window.Set(&progress, &messages, &text);
    // Counts how often the display is asked to be shown, so a test can require exactly one
    // refresh.
    e->Window.ShowDisplay = [this] { ++shows; };
  }
  std::unique_ptr<ReceptionEngine> e;
  test::FakeProgress progress;
  test::FakeMessages messages;
  test::FakeTextPainter text;
  int shows = 0;
};

// Runs the clear twice, without and with the work plane, and checks the data, the display, the
// counters and the exact course of the progress window.
TEST_F(ControlsTest, ClearPictureZeroesTheStoreAndOnRequestTheWorkPlane) {
  for (bool alsoWorkPlane : {false, true}) {
    SCOPED_TRACE(alsoWorkPlane ? "with work plane" : "store only");
    // The two planes get different non-zero values. A work plane still full of 9 proves that the
    // plain clear left it alone, and a store without any 7 proves that all of it was reached.
    std::fill(e->Picture.Store.Data(), e->Picture.Store.Data() + kStoreRows * kStoreColumns, 7);
    std::fill(e->Picture.Store.WorkPlane(), e->Picture.Store.WorkPlane() + kStoreRows * kStoreColumns, 9);
    // White, so that the black pixels checked below must come from the clear.
    e->Picture.DisplayBitmap.Fill({255, 255, 255});
    e->Picture.TakeOverLines(902);
    e->Picture.ZoomLevel = 2;
    // Empties the records of the previous round. This must come before OnEvents is set, because
    // the assignment replaces the callback too. The engine's pointer stays valid, as the object is
    // assigned in place.
    progress = test::FakeProgress{};
    shows = 0;
    bool busyWhileWorking = true;
    // Once one event pass sees the engine not busy, the flag stays false for the rest of the
    // round. It would also stay true if no pass ran at all, which the EventPasses check below
    // rules out.
    progress.OnEvents = [&] { busyWhileWorking = busyWhileWorking && e->State.Busy; };

    e->Controls.ClearPicture(alsoWorkPlane);

    EXPECT_TRUE(std::all_of(e->Picture.Store.Data(), e->Picture.Store.Data() + kStoreRows * kStoreColumns,
                            [](std::uint8_t v) { return v == 0; }));
    const std::uint8_t work = alsoWorkPlane ? 0 : 9;
    EXPECT_TRUE(std::all_of(e->Picture.Store.WorkPlane(), e->Picture.Store.WorkPlane() + kStoreRows * kStoreColumns,
                            [&](std::uint8_t v) { return v == work; }));
    // Nine sample points, from the first row and column through the middle to row 499 and column
    // 759, so a clear that stops short at an edge is noticed.
    for (int y : {0, 250, 499}) {
      for (int x : {0, 380, 759}) EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(x, y), (Rgb{0, 0, 0}));
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(e->State.SweepColumn, 0);
    EXPECT_EQ(e->State.LinesInColumn, 0);
    EXPECT_EQ(e->State.LineCount, 0);
    EXPECT_EQ(e->State.PictureLoaded, 0);
    EXPECT_EQ(e->Picture.ZoomLevel, 0);
    EXPECT_EQ(e->State.Busy, 0);
    EXPECT_TRUE(busyWhileWorking);
    // At least one event pass for every store row, so the window keeps reacting throughout the
    // work.
    EXPECT_GE(progress.EventPasses, kStoreRows);  // live during the clear

    // The expected list is 0, then 0, 5, 10 up to 95, then 100: 22 entries, the first two both 0.
    // A step reported twice or left out fails the comparison.
    std::vector<int> steps{0};  // the bar at 0 when the window is shown
    for (int p = 0; p <= 95; p += 5) steps.push_back(p);
    steps.push_back(100);
    EXPECT_EQ(progress.Steps, steps);
    EXPECT_EQ(progress.Texts, (std::vector<std::string>{"データ初期化中...", "画面初期化中..."}));
    // Both phases share one progress window, which changes its text and is not closed in between.
    EXPECT_EQ(progress.Shows, 1);
    EXPECT_EQ(progress.Closes, 1);
  }
}

// Resetting the upright view is tied to the clearing itself, not to the click: the same button
// leaves view and offset alone when the question is answered No.
TEST_F(ControlsTest, ClearingSweepAndClearButtonResetTheUprightViewButNoDoesNot) {
  struct Case {
    Button button;
    bool answer;
    bool reset;
  };
  for (const Case& c : {Case{Button::Button2, false, false}, Case{Button::Button2, true, true},
                        Case{Button::Button1, false, false}, Case{Button::Button1, true, true}}) {
    // Without a fresh engine, the sweep or the cleared state left by one case would be the
    // starting point of the next.
    SetUp();
    // A column above 0 counts as a picture, so both buttons ask their question and the queued
    // answer decides.
    test::Set(e->State.SweepColumn, 10);
    e->Picture.UprightView = true;
    e->Picture.UprightOffset = 300;
    messages.Answers = {c.answer};
    e->Controls[c.button].Down = !e->Controls[c.button].Down;
    if (c.button == Button::Button2) e->Controls.Button2Click(); else e->Controls.Button1Click();
    EXPECT_EQ(e->Picture.UprightView, !c.reset);
    EXPECT_EQ(e->Picture.UprightOffset, c.reset ? 0 : 300);
    // The caption names the view the button would switch to, so it is the opposite of the current
    // one: after a reset it offers the upright view.
    EXPECT_EQ(e->Controls.Button8Caption(), c.reset ? "縦表示" : "横表示");
  }
}

// Follows the sync state through three steps: button released, new length chosen, button pressed.
// Each step starts from values that a missing reset would leave standing.
TEST_F(ControlsTest, SyncButtonAndSyncLengthResetAcquisitionAndBlackenTheLamps) {
  ReceiverState& s = e->State;
  s.Panel2 = Lamp::Lime;
  s.Panel3 = Lamp::Aqua;
  s.CaptureActive = 1;
  s.CaptureCount = 4;
  s.LostCount = 2;
  // Set by hand in place of the window's flip. The handler reads it and turns sync off.
  e->Controls[Button::SpeedButton1].Down = false;
  e->Controls.SpeedButton1Click();
  EXPECT_EQ(s.SyncEnabled, 0);
  EXPECT_EQ(s.CaptureActive, 0);
  EXPECT_EQ(s.CaptureCount, 0);
  EXPECT_EQ(s.LostCount, 0);
  EXPECT_EQ(s.Panel2, Lamp::Black);
  EXPECT_EQ(s.Panel3, Lamp::Black);

  // A new sync length turns sync on although the button still shows up.
  s.Panel2 = Lamp::Lime;
  e->Controls.ComboBox4Change(9);
  EXPECT_EQ(s.SyncEnabled, 1);
  // The handler leaves the button's shown state alone, so SyncEnabled and Down may disagree after
  // a change of length. Code that needs to know whether sync is on must read SyncEnabled.
  EXPECT_FALSE(e->Controls[Button::SpeedButton1].Down);
  EXPECT_EQ(s.SyncWindow, 400);
  EXPECT_EQ(e->Settings.SyncLengthIndex, 9);
  EXPECT_EQ(s.Panel2, Lamp::Black);

  // The next click shows it down and runs the "down" reset.
  s.SyncFound = 1;
  s.CaptureLocked = 1;
  e->Controls[Button::SpeedButton1].Down = true;
  e->Controls.SpeedButton1Click();
  EXPECT_EQ(s.SyncEnabled, 1);
  EXPECT_EQ(s.SyncFound, 0);
  EXPECT_EQ(s.CaptureLocked, 0);
}

// The window is the one for the chosen sync length divided by the divider: 120 / 1 = 120 at index
// 0 and 120 / 2 = 60 at index 1.
TEST_F(ControlsTest, DrumSpeedDerivesDividerAndWindowAndRestartsTheColumnAndLine) {
  ReceiverState& s = e->State;
  // Fixes the sync length from which all the expected windows below are derived.
  e->Controls.ComboBox4Change(2);
  struct Case {
    int index;
    int divider;
    int window;
  };
  // Going 1, 0, 1 shows that the window is worked out from the sync length each time. Derived from
  // the previous window, 60 / 1 would leave 60 at index 0 instead of 120.
  for (const Case& c : {Case{1, 2, 60}, Case{0, 1, 120}, Case{1, 2, 60}}) {
    // Set again in every round, because the round before has already brought these values to 0 and
    // the checks would pass without any reset.
    test::Set(s.LinesInColumn, 2);
    s.BuffersInLine = 3;
    s.SyncFound = 1;
    s.CaptureLocked = 1;
    e->Controls.ComboBox5Change(c.index);
    EXPECT_EQ(e->Settings.RpmIndex, c.index);
    EXPECT_EQ(s.RpmDivider, c.divider);
    EXPECT_EQ(s.SyncWindow, c.window);
    EXPECT_EQ(s.LinesInColumn, 0);
    EXPECT_EQ(s.BuffersInLine, 0);
    EXPECT_EQ(s.SyncFound, 0);
    EXPECT_EQ(s.CaptureLocked, 0);
  }
}

// A save at the right edge that cannot be written: the picture waits, nobody
// is asked, and reception goes on into a fresh picture, so the lines after
// it never land on it. Once the folder is there the picture is written whole.
TEST_F(ControlsTest, FailedSaveAtTheRightEdgeKeepsThePictureAndReceptionGoesOn) {
  // The last folder is deliberately not created, which makes the save fail. The parent is removed
  // first in case an earlier run left the folder behind.
  const fs::path folder = fs::path(::testing::TempDir()) / ("edge-" + std::to_string(::getpid())) / "gone";
  fs::remove_all(folder.parent_path());
  e->AutoSave.WorkFolder = folder.string();
  e->AutoSave.NameHook = [] { return std::string("edge"); };
  // The order matters: Button3 arms automatic control, SpeedButton3 with its dialog accepted arms
  // saving, and the start tone then begins the sweep.
  e->Controls.Press(Button::Button3, true);
  e->Controls.Press(Button::SpeedButton3, true, true);
  e->Controls.AutomaticStart();
  // The last column, with 2279 lines received. Rows count from 0, so the last line is row 2278,
  // and its marker shows later that the file holds the picture to its end.
  test::Set(e->State.SweepColumn, 759);
  test::Set(e->State.LineCount, 2279);
  e->Picture.Store.Row(2278)[0] = 123;

  e->Controls.EndOfSweep();
  EXPECT_TRUE(messages.Errors.empty());
  EXPECT_TRUE(messages.Questions.empty());
  EXPECT_EQ(e->Saver.Waiting(), 1u);
  EXPECT_EQ(e->State.AutoControlArmed, 1);
  EXPECT_EQ(e->State.AutoSaveArmed, 1);
  EXPECT_EQ(e->State.Sweeping, 1);

  std::uint8_t line[kLinePoints];
  std::fill(line, line + kLinePoints, 9);
  // The count began again at 0 with the new picture, so this line goes to row 0 and not behind the
  // 2279 lines that wait to be written.
  e->Sweep.HandOver(line);
  EXPECT_EQ(e->Picture.Store.Row(0)[0], 9);  // the fresh picture
  EXPECT_EQ(e->State.LineCount, 1);

  fs::create_directories(folder);
  EXPECT_TRUE(e->Saver.RetryWaiting());
  std::FILE* f = std::fopen((folder / "edge.orv").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The file is read into a store of its own, because the engine's store already holds the next
  // picture.
  auto store = std::make_unique<LineStore>();
  PictureHeader header;
  SilentProgress silent;
  EXPECT_EQ(ReadDataFile(f, *store, header, silent), ReadResult::Loaded);
  std::fclose(f);
  // The count belongs to the picture that waited. The engine's own count is 1 by now, so this
  // proves that the header was kept along with the lines.
  EXPECT_EQ(header.LineCount, 2279);
  EXPECT_EQ(store->Row(2278)[0], 123);
  fs::remove_all(folder.parent_path());
}

// A question lets capture passes run. When a start signal begins the sweep
// while the clear question is open, the answer Yes no longer clears: the
// lines received meanwhile and the picture before them stay.
TEST(Questions, ASweepThatBeganDuringTheClearQuestionIsNotCleared) {
  // Lets reception go on while a question is open: Confirm first runs During and then answers Yes,
  // so the state has changed by the time the caller acts on the answer.
  class StartDuringQuestion : public Messages {
   public:
    void Beep() override {}
    void Error(std::string_view) override {}
    bool Confirm(std::string_view) override {
      // During is empty while the set-up runs, and calling an empty std::function throws.
      if (During) During();
      return true;
    }
    std::function<void()> During;
  } messages;
  ReceptionEngine e;
  e.Window.Set(nullptr, &messages, nullptr);
  // Armed before the picture is set up, because arming over a picture would ask a question of its
  // own.
  e.Controls.Press(Button::Button3, true);  // waiting for the start signal
  test::Set(e.State.SweepColumn, 5);
  test::Set(e.State.LineCount, 15);
  e.Picture.Store.Row(3)[100] = 200;
  std::uint8_t line[kLinePoints];
  std::fill(line, line + kLinePoints, 9);
  // Installed last, so it runs inside the question that Button2 asks and not during the set-up.
  messages.During = [&] {
    e.Controls.AutomaticStart();
    e.Sweep.HandOver(line);
  };

  e.Controls.Press(Button::Button2, true);
  EXPECT_EQ(e.State.Sweeping, 1);
  // The 15 lines from before and the one handed over during the question, which went to row 15. A
  // clear after the Yes would have lost both.
  EXPECT_EQ(e.State.LineCount, 16);
  EXPECT_EQ(e.Picture.Store.Row(3)[100], 200);
  EXPECT_EQ(e.Picture.Store.Row(15)[100], 9);
}

TEST_F(ControlsTest, StopToneErasesTheCursorAndShowsTheDisplay) {
  e->Controls[Button::Button3].Down = true;
  e->Controls.Button3Click();
  e->Controls.AutomaticStart();
  // A stop tone before the first column is ignored, so the column has to be above 0 for the stop
  // to take effect.
  test::Set(e->State.SweepColumn, 40);
  e->Sweep.DrawCursor();
  // Makes sure the cursor really stands at column 40, otherwise the black pixel expected below
  // would prove nothing.
  ASSERT_EQ(e->Picture.DisplayBitmap.Pixel(40, 200), (Rgb{0, 255, 255}));
  // The start has its own refreshes, so counting begins again just before the stop.
  shows = 0;
  e->Controls.AutomaticStop();
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(40, 200), (Rgb{0, 0, 0}));
  EXPECT_EQ(shows, 1);
}

}  // namespace
}  // namespace tarnwell

namespace tarnwell {
namespace {

// ---- the operation mark ----------------------------------------------------

struct ScopeCase {
  const char* name;
  std::function<void(ReceptionEngine&)> reach;  // the state the operation starts in
  // Chooses the lock kind. The two waiting rows differ in this alone: kept, automatic control
  // leaves "111" and "00000000"; released, it leaves "110" and "11111111".
  bool releaseAutomatic;
  // Enabled after the end: Button2, Button3, SpeedButton3, then the picture
  // buttons as in the table above.
  const char* receptionEnabled;
  const char* pictureEnabled;
};

void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

// Has no members of its own, as each test makes its engine locally and the base class supplies the
// row.
class OperationScopeTest : public ::testing::TestWithParam<ScopeCase> {};

// One operation at a time, whatever asks; its end gives the buttons back as
// the state asks for them, never simply all enabled, and only then runs
// what waited for it.
TEST_P(OperationScopeTest, NothingNestsAndTheEndGivesTheButtonsBackFromTheState) {
  const ScopeCase& c = GetParam();
  ReceptionEngine e;
  test::FakeProgress progress;
  e.Window.Set(&progress, nullptr, nullptr);
  // Runs before the hook below is installed, so `after` records nothing from the way into the
  // starting state.
  c.reach(e);
  std::vector<std::string> after;
  // Notes whether the engine still counts as busy at the moment of the call. Work that waited
  // could not begin an operation of its own if the mark were still set.
  e.Controls.AfterOperation = [&] {
    after.push_back(e.Controls.Busy() ? "busy" : "idle");
  };

  {
    // The inner block sets the lifetime: the operation ends through the destructor at its closing
    // brace, and the checks after it see the state given back.
    std::optional<OperationScope> operation =
        e.Controls.BeginOperation(c.releaseAutomatic ? LockKind::ReleaseAutomatic : LockKind::KeepAutomatic, "処理中...");
    ASSERT_TRUE(operation.has_value());
    EXPECT_TRUE(e.Controls.Busy());
    EXPECT_EQ(e.State.Busy, 1);
    EXPECT_TRUE(progress.Visible);
    for (int b = 0; b < static_cast<int>(Button::Count); ++b) {
      const Button button = static_cast<Button>(b);
      // These four are left out because the test makes no claim about them; for all other buttons
      // a click during the operation must be refused.
      if (button == Button::Button9 || button == Button::SpeedButton1 || button == Button::SpeedButton2 ||
          button == Button::BitBtn1) {
        continue;
      }
      EXPECT_FALSE(e.Controls.MayRun(button)) << b;
    }
    // Nested requests, from a handler, a timer or a capture pass, are refused.
    EXPECT_FALSE(e.Controls.BeginOperation(LockKind::KeepAutomatic).has_value());
    // A moved scope still holds the one operation.
    OperationScope moved = std::move(*operation);
    // Destroys the scope that was moved from. It must not end the operation, which now belongs to
    // `moved` and lasts until the block closes.
    operation.reset();
    EXPECT_TRUE(e.Controls.Busy());
    EXPECT_TRUE(after.empty());
  }

  EXPECT_FALSE(e.Controls.Busy());
  EXPECT_EQ(e.State.Busy, 0);
  EXPECT_FALSE(progress.Visible);
  // Exactly one entry: the hook ran once, and by then the busy mark was gone.
  EXPECT_EQ(after, std::vector<std::string>{"idle"});
  std::string reception;
  for (Button b : {Button::Button2, Button::Button3, Button::SpeedButton3})
    reception += e.Controls[b].Enabled ? '1' : '0';
  // Three characters for Button2, Button3 and SpeedButton3. "110" means that reception can be
  // started but automatic saving cannot be armed.
  EXPECT_EQ(reception, c.receptionEnabled);
  std::string picture;
  for (Button b : kPictureButtons) picture += e.Controls[b].Enabled ? '1' : '0';
  EXPECT_EQ(picture, c.pictureEnabled);
}

// Shared by the rows that need automatic control armed. The engine is new and its display empty,
// so the press asks no question.
void PressAuto(ReceptionEngine& e) { e.Controls.Press(Button::Button3, true); }

const ScopeCase kScopeCases[] = {
    {"Idle", [](ReceptionEngine&) {}, true, "110", "11111111"},
    {"WaitingForTheStartSignal", PressAuto, false, "111", "00000000"},
    {"WaitingReleasedByTheOperation", PressAuto, true, "110", "11111111"},
    {"Sweeping", [](ReceptionEngine& e) { e.Controls.Press(Button::Button2, true); }, false, "110", "00000000"},
    {"AutomaticSweep",
     [](ReceptionEngine& e) {
       // Arming comes first, because a start tone does not begin a sweep in a state that is not
       // waiting for one.
       PressAuto(e);
       e.Controls.AutomaticStart();
     },
     false, "111", "00000000"},
    // No flip and no reception of a turned picture.
    {"Upright", [](ReceptionEngine& e) { e.Picture.UprightView = true; }, true, "000", "11111110"},
    // No reception into an enlarged view.
    {"Enlarged", [](ReceptionEngine& e) { e.Picture.ZoomLevel = 1; }, true, "000", "11111111"},
};

INSTANTIATE_TEST_SUITE_P(States, OperationScopeTest, ::testing::ValuesIn(kScopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwell

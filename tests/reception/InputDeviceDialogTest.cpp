// SPDX-License-Identifier: GPL-3.0-or-later
// The input device dialog with a fake sound server (an input, the monitor of
// an SDR program's playback device) and fake device, program and clock
// edges: rows, marks, the switch sequence, a failed switch, a switch that
// waits for what runs, a source that appears while the program runs,
// cancel, and the volume-control button.
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

#include "picture/Messages.h"
#include "reception/InputDeviceDialog.h"
#include "reception/ReceiverState.h"

namespace tarnwell {
namespace {

// Drives the input device dialog with simulated mouse clicks and checks what it does to its
// surroundings. World stands in for the sound server, the capture device, the clock and the
// program launcher, and hands the dialog hooks that write their calls into one ordered event list.
// A test clicks a row, presses a button, then compares that list, the settings, the row marks and
// the collected error texts. The hooks point back into World, so it is declared before the dialog
// and outlives it. Messages are recorded instead of shown, so no test stops at a message box.
class RecordingMessages : public Messages {
 public:
  void Beep() override { ++beeps; }
  void Error(std::string_view text) override { errors.emplace_back(text); }
  bool Confirm(std::string_view) override { return true; }
  int beeps = 0;
  std::vector<std::string> errors;
};

// Turns a choice into the text used in the open events, such as "udp 7355 48000" for a default UDP
// input. A value outside the enum gives an empty string.
QString Describe(const InputChoice& c) {
  switch (c.Kind) {
    case InputKind::Standard:
      return "standard";
    case InputKind::Source:
      return QString::fromStdString("source " + c.SourceName);
    case InputKind::Udp:
      return QString::fromStdString("udp " + UdpAddressText(c) + " " + std::to_string(c.UdpRateHz));
  }
  return {};
}

// Everything the dialog does to the outside world, in order.
struct World {
  // The dialog works on this very object, so tests read its effect here after a click.
  ReceptionSettings settings;
  // With these two sources the table has four rows: 0 standard input, 1 USB codec, 2 SDR monitor,
  // 3 UDP. The row numbers in the tests rest on this order.
  std::vector<SoundSource> sources = {{"alsa_input.usb-CODEC-00.mono", "USB Audio CODEC", false},
                                      {"sdr_out.monitor", "Monitor of SDR", true}};
  // Close, wait, open and program starts share one list, so a comparison checks their order as
  // well as their presence.
  QStringList events;
  bool openSucceeds = true;
  std::string openError;
  QStringList programsOnPath;
  // Set when the notice window is up at the moment of closing, and not reset, so it still tells
  // after the notice has gone.
  bool noticeShownWhileClosed = false;
  RecordingMessages messages;

  // The lambdas capture this, so the World must stay where it is while a dialog holds them.
  // WhenIdle is left at its default here; the test about waiting sets its own.
  InputDeviceHooks Hooks() {
    InputDeviceHooks h;
    // Returns a copy of the list as it is at the time of the call, so a test can change sources
    // between two openings.
    h.Sources = [this] { return sources; };
    h.OpenError = [this] { return openError; };
    h.CloseDevice = [this] {
      events << "close";
      // The notice can't be looked up after the click, as it is gone by then; the search through
      // the visible top-level windows has to happen inside the hook.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "録音デバイス変更" && w->isVisible()) noticeShownWhileClosed = true;
    };
    h.OpenDevice = [this] {
      // Reads the settings at the time of the call, so the event names the new input only if the
      // dialog has stored the choice before opening.
      events << "open " + Describe(settings.Input);
      return openSucceeds;
    };
    // Records the time without sleeping, so the pause is checked at no cost to the run.
    h.Wait = [this](int ms) { events << QString("wait %1").arg(ms); };
    h.FindProgram = [this](const QString& name) {
      // A null string stands for a program that is not on the path.
      return programsOnPath.contains(name) ? "/usr/bin/" + name : QString();
    };
    h.StartProgram = [this](const QString& program, const QStringList& arguments) {
      // Program and arguments become one space-separated line, as in "start /usr/bin/pavucontrol
      // --tab=4".
      events << "start " + (QStringList{program} + arguments).join(' ');
      return true;
    };
    h.MessagesSeam = &messages;
    return h;
  }
};

// Reads the second column from top to bottom: " ○" for the current input and a single space for
// other rows. Each row must have an item in that column, since the pointer is used unchecked.
QStringList Marks(QTableWidget* list) {
  QStringList marks;
  for (int row = 0; row < list->rowCount(); ++row) marks << list->item(row, 1)->text();
  return marks;
}

// visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
// table itself. The dialog must be shown first, so that the row has been laid out.
void ClickRow(QTableWidget* list, int row) {
  const QRect cell = list->visualItemRect(list->item(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

// QtTest runs each private slot as a test, in the order declared; a slot ending in _data fills the
// table for the slot of the same name.
class InputDeviceDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void listsStandardSourcesMonitorsAndUdp();
  void currentInputMarksItsRow_data();
  void currentInputMarksItsRow();
  void choosingARowSwitchesTheInput();
  void failedOpenIsExplainedAndAllowsAnotherChoice();
  void switchWaitsUntilNothingRuns();
  void sourcesAreAskedForEachTimeTheDialogOpens();
  void cancelChangesNothing();
  void volumeControl_data();
  void volumeControl();
};

void InputDeviceDialogTest::listsStandardSourcesMonitorsAndUdp() {
  World world;
  // The saved UDP address is set while the kind stays standard: the UDP row must show it although
  // the mark stays on row 0.
  world.settings.Input.UdpAddress = "7400";
  world.settings.Input.UdpRateHz = 44100;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QString("入力デバイスの選択"));
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  QCOMPARE(list->horizontalHeaderItem(0)->text(), QString("入力デバイス名"));
  QCOMPARE(list->horizontalHeaderItem(1)->text(), QString("選択"));
  QCOMPARE(list->rowCount(), 4);
  QCOMPARE(list->item(0, 0)->text(), QString("標準の入力デバイス"));
  QCOMPARE(list->item(1, 0)->text(), QString("USB Audio CODEC"));
  QCOMPARE(list->item(2, 0)->text(), QString("Monitor of SDR"));
  // The tip gives the name that --device takes.
  QVERIFY(list->item(2, 0)->toolTip().contains("sdr_out.monitor"));
  QVERIFY(list->item(3, 0)->text().contains("UDP"));
  QVERIFY(list->item(3, 0)->text().contains("7400"));
  QVERIFY(list->item(3, 0)->text().contains("44100 Hz"));
  QCOMPARE(Marks(list), (QStringList{" ○", " ", " ", " "}));
  auto* select = dialog.findChild<QPushButton*>("Button1");
  QCOMPARE(select->text(), QString("デバイス選択"));
  // Nothing has been clicked yet, so there is no choice to confirm.
  QVERIFY(!select->isEnabled());
  QCOMPARE(dialog.findChild<QPushButton*>("Button2")->text(), QString("ﾎﾞﾘｭｰﾑｺﾝﾄﾛｰﾙ"));
  QCOMPARE(dialog.findChild<QPushButton*>("Button3")->text(), QString("キャンセル"));
  // Opening the dialog must not touch the capture.
  QVERIFY(world.events.isEmpty());
}

void InputDeviceDialogTest::currentInputMarksItsRow_data() {
  // The kind travels as an int and is cast back to InputKind in the test.
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("marks");
  QTest::addColumn<QString>("extraRow");  // "" when the rows are the usual four
  QTest::newRow("standard") << int(InputKind::Standard) << "" << QStringList{" ○", " ", " ", " "} << "";
  QTest::newRow("input") << int(InputKind::Source) << "alsa_input.usb-CODEC-00.mono"
                         << QStringList{" ", " ○", " ", " "} << "";
  QTest::newRow("monitor") << int(InputKind::Source) << "sdr_out.monitor" << QStringList{" ", " ", " ○", " "} << "";
  QTest::newRow("udp") << int(InputKind::Udp) << "" << QStringList{" ", " ", " ", " ○"} << "";
  // A chosen source that is no longer listed gets a row of its own after the sources. It takes
  // index 3 and pushes UDP to 4, hence five marks.
  QTest::newRow("gone source") << int(InputKind::Source) << "sdrpp.monitor"
                               << QStringList{" ", " ", " ", " ○", " "} << "sdrpp.monitor";
}

void InputDeviceDialogTest::currentInputMarksItsRow() {
  QFETCH(int, kind);
  QFETCH(QString, name);
  QFETCH(QStringList, marks);
  QFETCH(QString, extraRow);
  World world;
  world.settings.Input.Kind = static_cast<InputKind>(kind);
  world.settings.Input.SourceName = name.toStdString();
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  QCOMPARE(Marks(list), marks);
  if (!extraRow.isEmpty()) QVERIFY(list->item(3, 0)->text().contains(extraRow));
  QVERIFY(world.events.isEmpty());
}

void InputDeviceDialogTest::choosingARowSwitchesTheInput() {
  World world;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  auto* select = dialog.findChild<QPushButton*>("Button1");
  // A click on a row only picks it; the switch starts with the select button.
  ClickRow(list, 2);
  QVERIFY(select->isEnabled());
  QTest::mouseClick(select, Qt::LeftButton);
  // Closed first, a second of quiet, then the monitor, by its name.
  QCOMPARE(world.events, (QStringList{"close", "wait 1000", "open source sdr_out.monitor"}));
  // The index follows the table row, 2 for the monitor, and returns to 0 with the standard input
  // below.
  QCOMPARE(world.settings.WaveDeviceIndex, 2);
  QCOMPARE(Marks(list), (QStringList{" ", " ", " ○", " "}));
  QVERIFY(world.noticeShownWhileClosed);
  // The notice must be hidden again once the switch is done, even if its window object still
  // exists.
  for (QWidget* w : QApplication::topLevelWidgets())
    QVERIFY2(!(w->windowTitle() == "録音デバイス変更" && w->isVisible()), "notice left on screen");
  // The pick has been used up, so another switch needs a new click on a row.
  QVERIFY(!select->isEnabled());
  QVERIFY(dialog.isVisible());

  // UDP, then back to the standard input, from the still open dialog.
  ClickRow(list, 3);
  QTest::mouseClick(select, Qt::LeftButton);
  QCOMPARE(world.events.last(), QString("open udp 7355 48000"));
  QCOMPARE(Marks(list), (QStringList{" ", " ", " ", " ○"}));
  ClickRow(list, 0);
  QTest::mouseClick(select, Qt::LeftButton);
  QCOMPARE(world.events.last(), QString("open standard"));
  QCOMPARE(world.settings.WaveDeviceIndex, 0);
  QCOMPARE(Marks(list), (QStringList{" ○", " ", " ", " "}));
  QVERIFY(world.messages.errors.empty());
}

void InputDeviceDialogTest::failedOpenIsExplainedAndAllowsAnotherChoice() {
  World world;
  world.openSucceeds = false;
  world.openError = "UDP port 7355 is already in use by another program";
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  auto* select = dialog.findChild<QPushButton*>("Button1");
  ClickRow(list, 3);
  QTest::mouseClick(select, Qt::LeftButton);
  // A failed open does not roll back: the settings and the mark stay on the input that was asked
  // for, and the text from OpenError is reported once.
  QCOMPARE(world.settings.Input.Kind, InputKind::Udp);
  QCOMPARE(Marks(list), (QStringList{" ", " ", " ", " ○"}));
  QCOMPARE(world.messages.errors.size(), std::size_t(1));
  QCOMPARE(world.messages.errors[0], world.openError);
  QVERIFY(dialog.isVisible());

  world.openSucceeds = true;
  ClickRow(list, 1);
  QVERIFY(select->isEnabled());
  QTest::mouseClick(select, Qt::LeftButton);
  // The second switch goes through close and wait too, although the open before it failed.
  QCOMPARE(world.events, (QStringList{"close", "wait 1000", "open udp 7355 48000", "close", "wait 1000",
                                      "open source alsa_input.usb-CODEC-00.mono"}));
  // Still the one error from before; the successful switch adds none.
  QCOMPARE(world.messages.errors.size(), std::size_t(1));
}

// A choice made while a pass or an operation runs (the dialog's events are
// let through during both) leaves the capture alone until it has ended; a
// second choice meanwhile is no second switch.
void InputDeviceDialogTest::switchWaitsUntilNothingRuns() {
  World world;
  // Collects the actions handed over for later; the test plays the program becoming idle by
  // calling them itself.
  std::vector<std::function<void()>> waiting;
  InputDeviceHooks hooks = world.Hooks();
  hooks.WhenIdle = [&waiting](std::function<void()> action) { waiting.push_back(std::move(action)); };
  TForm9 dialog(world.settings, std::move(hooks));
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  auto* select = dialog.findChild<QPushButton*>("Button1");
  ClickRow(list, 2);
  QTest::mouseClick(select, Qt::LeftButton);
  QVERIFY(world.events.isEmpty());
  // Settings and mark must not run ahead of the capture, so both still show the old input while
  // the switch waits.
  QCOMPARE(world.settings.Input.Kind, InputKind::Standard);
  QCOMPARE(Marks(list), (QStringList{" ○", " ", " ", " "}));
  // Row 3 is picked while the switch to row 2 is pending; the queue must stay at one action.
  ClickRow(list, 3);
  QTest::mouseClick(select, Qt::LeftButton);
  QCOMPARE(waiting.size(), std::size_t(1));

  // Running the action carries out the first choice, the monitor in row 2. The UDP pick made
  // meanwhile leaves no trace in the events.
  waiting.front()();
  QCOMPARE(world.events, (QStringList{"close", "wait 1000", "open source sdr_out.monitor"}));
  QCOMPARE(world.settings.WaveDeviceIndex, 2);
  QCOMPARE(Marks(list), (QStringList{" ", " ", " ○", " "}));
  // Free again: the next choice waits its turn as well.
  ClickRow(list, 3);
  QTest::mouseClick(select, Qt::LeftButton);
  // The finished action was not taken out of the vector, so two entries mean one new request. The
  // three events are those of the first switch.
  QCOMPARE(waiting.size(), std::size_t(2));
  QCOMPARE(world.events.size(), 3);
}

// An SDR program started after Tarnwell makes its playback device then:
// opening the dialog again lists its monitor.
void InputDeviceDialogTest::sourcesAreAskedForEachTimeTheDialogOpens() {
  World world;
  // Without the monitor three rows remain: standard, USB codec and UDP.
  world.sources.pop_back();
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  QCOMPARE(list->rowCount(), 3);
  // Hides the dialog without destroying it, so the same object and the same list pointer serve the
  // second opening.
  dialog.reject();
  world.sources.push_back({"sdr_out.monitor", "Monitor of SDR", true});
  dialog.show();
  QCOMPARE(list->rowCount(), 4);
  // The monitor takes row 2 again, ahead of UDP, which moves down to row 3.
  QCOMPARE(list->item(2, 0)->text(), QString("Monitor of SDR"));
}

void InputDeviceDialogTest::cancelChangesNothing() {
  World world;
  world.settings.Input.Kind = InputKind::Source;
  world.settings.Input.SourceName = "alsa_input.usb-CODEC-00.mono";
  // Kept in step with the source name, which is row 1 of the table.
  world.settings.WaveDeviceIndex = 1;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  // A row is picked but not confirmed, so cancel has something to discard.
  ClickRow(list, 2);
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button3"), Qt::LeftButton);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(world.events.isEmpty());
  QCOMPARE(world.settings.WaveDeviceIndex, 1);
  QCOMPARE(world.settings.Input.SourceName, std::string("alsa_input.usb-CODEC-00.mono"));
  // The mark follows the input in use, not the clicked row.
  QCOMPARE(Marks(list), (QStringList{" ", " ○", " ", " "}));
}

void InputDeviceDialogTest::volumeControl_data() {
  QTest::addColumn<QStringList>("onPath");
  QTest::addColumn<QString>("started");  // "" when nothing may start
  // Both mixers are installed here, so this row also fixes the preference: pavucontrol wins over
  // pwvucontrol.
  QTest::newRow("pavucontrol input page") << QStringList{"pavucontrol", "pwvucontrol"}
                                          << "start /usr/bin/pavucontrol --tab=4";
  QTest::newRow("another mixer") << QStringList{"pwvucontrol"} << "start /usr/bin/pwvucontrol";
  QTest::newRow("desktop settings") << QStringList{"gnome-control-center"}
                                    << "start /usr/bin/gnome-control-center sound";
  // With no known program on the path, one error must be reported and nothing started.
  QTest::newRow("none") << QStringList{} << "";
}

void InputDeviceDialogTest::volumeControl() {
  QFETCH(QStringList, onPath);
  QFETCH(QString, started);
  World world;
  world.programsOnPath = onPath;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  auto* select = dialog.findChild<QPushButton*>("Button1");
  // A row is picked first, so that the later check can see the volume button take the pick back.
  ClickRow(list, 1);
  QVERIFY(select->isEnabled());
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  if (started.isEmpty()) {
    QVERIFY(world.events.isEmpty());
    QCOMPARE(world.messages.errors.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(world.messages.errors[0]).contains("見つかりません"));
  } else {
    // The start is the whole list: opening a mixer must not close or reopen the capture.
    QCOMPARE(world.events, QStringList{started});
    QVERIFY(world.messages.errors.empty());
  }
  // The device stays as it was and "デバイス選択" waits for a new click.
  QCOMPARE(world.settings.WaveDeviceIndex, 0);
  QCOMPARE(world.settings.Input.Kind, InputKind::Standard);
  QVERIFY(!select->isEnabled());
  // Clicking the same row again must count as a new pick, even though it was the last one clicked.
  ClickRow(list, 1);
  QVERIFY(select->isEnabled());
}

}  // namespace tarnwell

// Supplies main with a QApplication, which the widgets need. The .moc include after it brings in
// the meta-object code for the Q_OBJECT class, which is declared in a source file and not in a
// header.
QTEST_MAIN(tarnwell::InputDeviceDialogTest)
#include "InputDeviceDialogTest.moc"

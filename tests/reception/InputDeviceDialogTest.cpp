// SPDX-License-Identifier: GPL-3.0-or-later
// The input device dialog with a fake list of two devices and fake device,
// program and clock edges: rows, marks, the switch sequence, cancel, and the
// volume-control button.
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <string>
#include <vector>

#include "picture/Messages.h"
#include "reception/InputDeviceDialog.h"
#include "reception/ReceiverState.h"

namespace tarnwell {
namespace {

class RecordingMessages : public Messages {
 public:
  void Beep() override { ++beeps; }
  void Error(std::string_view text) override { errors.emplace_back(text); }
  bool Confirm(std::string_view) override { return true; }
  int beeps = 0;
  std::vector<std::string> errors;
};

// Everything the dialog does to the outside world, in order.
struct World {
  ReceptionSettings settings;
  QStringList events;
  bool openSucceeds = true;
  QStringList programsOnPath;
  bool noticeShownWhileClosed = false;
  RecordingMessages messages;

  InputDeviceHooks Hooks() {
    InputDeviceHooks h;
    h.DeviceNames = [] { return std::vector<std::string>{"USB Audio CODEC", "Line In (HDA Intel)"}; };
    h.CloseDevice = [this] {
      events << "close";
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "録音デバイス変更" && w->isVisible()) noticeShownWhileClosed = true;
    };
    h.OpenDevice = [this] {
      events << QString("open %1").arg(settings.WaveDeviceIndex);
      return openSucceeds;
    };
    h.Wait = [this](int ms) { events << QString("wait %1").arg(ms); };
    h.FindProgram = [this](const QString& name) {
      return programsOnPath.contains(name) ? "/usr/bin/" + name : QString();
    };
    h.StartProgram = [this](const QString& program, const QStringList& arguments) {
      events << "start " + (QStringList{program} + arguments).join(' ');
      return true;
    };
    h.MessagesSeam = &messages;
    return h;
  }
};

QStringList Marks(QTableWidget* list) {
  QStringList marks;
  for (int row = 0; row < list->rowCount(); ++row) marks << list->item(row, 1)->text();
  return marks;
}

void ClickRow(QTableWidget* list, int row) {
  const QRect cell = list->visualItemRect(list->item(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

class InputDeviceDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void listsStandardRowAndDevices();
  void storedIndexMarksItsRow_data();
  void storedIndexMarksItsRow();
  void choosingARowSwitchesTheDevice();
  void failedOpenStaysSilentAndAllowsAnotherChoice();
  void cancelChangesNothing();
  void volumeControl_data();
  void volumeControl();
};

void InputDeviceDialogTest::listsStandardRowAndDevices() {
  World world;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QString("入力デバイスの選択"));
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  QCOMPARE(list->horizontalHeaderItem(0)->text(), QString("入力デバイス名"));
  QCOMPARE(list->horizontalHeaderItem(1)->text(), QString("選択"));
  QCOMPARE(list->rowCount(), 3);
  QCOMPARE(list->item(0, 0)->text(), QString("標準の入力デバイス"));
  QCOMPARE(list->item(1, 0)->text(), QString("USB Audio CODEC"));
  QCOMPARE(list->item(2, 0)->text(), QString("Line In (HDA Intel)"));
  QCOMPARE(Marks(list), (QStringList{" ○", " ", " "}));
  auto* select = dialog.findChild<QPushButton*>("Button1");
  QCOMPARE(select->text(), QString("デバイス選択"));
  QVERIFY(!select->isEnabled());
  QCOMPARE(dialog.findChild<QPushButton*>("Button2")->text(), QString("ﾎﾞﾘｭｰﾑｺﾝﾄﾛｰﾙ"));
  QCOMPARE(dialog.findChild<QPushButton*>("Button3")->text(), QString("キャンセル"));
  QVERIFY(world.events.isEmpty());
}

void InputDeviceDialogTest::storedIndexMarksItsRow_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("marked");
  QTest::newRow("standard") << 0 << 0;
  QTest::newRow("first device") << 1 << 1;
  QTest::newRow("last device") << 2 << 2;
  QTest::newRow("gone device") << 3 << 0;
  QTest::newRow("negative") << -1 << 0;
}

void InputDeviceDialogTest::storedIndexMarksItsRow() {
  QFETCH(int, stored);
  QFETCH(int, marked);
  World world;
  world.settings.WaveDeviceIndex = stored;
  TForm9 dialog(world.settings, world.Hooks());
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  QStringList expected{" ", " ", " "};
  expected[marked] = " ○";
  QCOMPARE(Marks(list), expected);
  QCOMPARE(world.settings.WaveDeviceIndex, marked);
}

void InputDeviceDialogTest::choosingARowSwitchesTheDevice() {
  World world;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  auto* select = dialog.findChild<QPushButton*>("Button1");
  ClickRow(list, 2);
  QVERIFY(select->isEnabled());
  QTest::mouseClick(select, Qt::LeftButton);
  // Closed first, a second of quiet, then the third row: device 1 of the list.
  QCOMPARE(world.events, (QStringList{"close", "wait 1000", "open 2"}));
  QCOMPARE(world.settings.WaveDeviceIndex, 2);
  QCOMPARE(Marks(list), (QStringList{" ", " ", " ○"}));
  QVERIFY(world.noticeShownWhileClosed);
  for (QWidget* w : QApplication::topLevelWidgets())
    QVERIFY2(!(w->windowTitle() == "録音デバイス変更" && w->isVisible()), "notice left on screen");
  QVERIFY(!select->isEnabled());
  QVERIFY(dialog.isVisible());

  // Back to the standard input from the still open dialog.
  ClickRow(list, 0);
  QTest::mouseClick(select, Qt::LeftButton);
  QCOMPARE(world.events.last(), QString("open 0"));
  QCOMPARE(Marks(list), (QStringList{" ○", " ", " "}));
}

void InputDeviceDialogTest::failedOpenStaysSilentAndAllowsAnotherChoice() {
  World world;
  world.openSucceeds = false;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  auto* select = dialog.findChild<QPushButton*>("Button1");
  ClickRow(list, 1);
  QTest::mouseClick(select, Qt::LeftButton);
  QCOMPARE(world.settings.WaveDeviceIndex, 1);
  QCOMPARE(Marks(list), (QStringList{" ", " ○", " "}));
  QVERIFY(world.messages.errors.empty());
  QVERIFY(dialog.isVisible());

  world.openSucceeds = true;
  ClickRow(list, 2);
  QVERIFY(select->isEnabled());
  QTest::mouseClick(select, Qt::LeftButton);
  QCOMPARE(world.events, (QStringList{"close", "wait 1000", "open 1", "close", "wait 1000", "open 2"}));
}

void InputDeviceDialogTest::cancelChangesNothing() {
  World world;
  world.settings.WaveDeviceIndex = 1;
  TForm9 dialog(world.settings, world.Hooks());
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("ListView1");
  ClickRow(list, 2);
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button3"), Qt::LeftButton);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(world.events.isEmpty());
  QCOMPARE(world.settings.WaveDeviceIndex, 1);
  QCOMPARE(Marks(list), (QStringList{" ", " ○", " "}));
}

void InputDeviceDialogTest::volumeControl_data() {
  QTest::addColumn<QStringList>("onPath");
  QTest::addColumn<QString>("started");  // "" when nothing may start
  QTest::newRow("pavucontrol input page") << QStringList{"pavucontrol", "pwvucontrol"}
                                          << "start /usr/bin/pavucontrol --tab=4";
  QTest::newRow("another mixer") << QStringList{"pwvucontrol"} << "start /usr/bin/pwvucontrol";
  QTest::newRow("desktop settings") << QStringList{"gnome-control-center"}
                                    << "start /usr/bin/gnome-control-center sound";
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
  ClickRow(list, 1);
  QVERIFY(select->isEnabled());
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  if (started.isEmpty()) {
    QVERIFY(world.events.isEmpty());
    QCOMPARE(world.messages.errors.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(world.messages.errors[0]).contains("見つかりません"));
  } else {
    QCOMPARE(world.events, QStringList{started});
    QVERIFY(world.messages.errors.empty());
  }
  // The device stays as it was and "デバイス選択" waits for a new click.
  QCOMPARE(world.settings.WaveDeviceIndex, 0);
  QVERIFY(!select->isEnabled());
  ClickRow(list, 1);
  QVERIFY(select->isEnabled());
}

}  // namespace tarnwell

QTEST_MAIN(tarnwell::InputDeviceDialogTest)
#include "InputDeviceDialogTest.moc"

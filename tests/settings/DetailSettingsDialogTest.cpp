// SPDX-License-Identifier: GPL-3.0-or-later
// The detail settings dialog on the offscreen platform: what it shows for
// stored values, and that every arrow and entry writes its own field at once.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QtTest>

#include "reception/ReceiverState.h"
#include "settings/DetailSettingsDialog.h"
#include "settings/UpDown.h"

namespace tarnwell {
namespace {

// Turns the field number of the data tables into the field itself. The reference lets the same
// call set a start value and build the expected one. Numbers other than 0 to 4 give
// SyncDetectLimit, which the tables call 5.
std::int32_t& Field(ReceptionSettings& s, int which) {
  switch (which) {
    case 0: return s.LockCount;
    case 1: return s.FullLockReleaseCount;
    case 2: return s.SyncCaptureRange;
    case 3: return s.SyncLevelThreshold;
    case 4: return s.ToneDetectTime;
    default: return s.SyncDetectLimit;
  }
}

// Compares the six values that the combo and the arrows write, and the device index.
// RobustReception is not looked at, so its test checks it apart. A field missing here can change
// without Same noticing.
bool Same(const ReceptionSettings& a, const ReceptionSettings& b) {
  return a.SyncLevelThreshold == b.SyncLevelThreshold && a.SyncDetectLimit == b.SyncDetectLimit &&
         a.LockCount == b.LockCount && a.FullLockReleaseCount == b.FullLockReleaseCount &&
         a.SyncCaptureRange == b.SyncCaptureRange && a.ToneDetectTime == b.ToneDetectTime &&
         a.WaveDeviceIndex == b.WaveDeviceIndex;
}

QString PanelText(TForm4& dialog, const char* name) { return dialog.findChild<QLabel*>(name)->text(); }

// The points are in the widget's own coordinates: y 3 falls on the upper arrow, y 13 on the lower.
// They have to move along when the size of the arrows changes.
void ClickArrow(UpDown* upDown, bool up) {
  QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(8, up ? 3 : 13));
}

}  // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data is no test
// itself but fills the table for the slot it is named after. Each test makes its own settings,
// which the dialog takes by reference and writes to directly.
class DetailSettingsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void defaultsShowTopToBottom();
  void storedValuesShowUnchanged_data();
  void storedValuesShowUnchanged();
  void entryChoiceSetsLimit_data();
  void entryChoiceSetsLimit();
  void arrowsWriteOnlyTheirField_data();
  void arrowsWriteOnlyTheirField();
  void closingUndoesNothing();
  void centresOnTheDisplayImage();
  void robustCheckBoxShowsAndWritesTheSwitch();
};

void DetailSettingsDialogTest::defaultsShowTopToBottom() {
  ReceptionSettings settings;
  TForm4 dialog(settings);
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QString("詳細設定"));
  auto* combo = dialog.findChild<QComboBox*>("ComboBox1");
  QCOMPARE(combo->currentText(), QString("通常"));
  // The rows in the order the operator reads them.
  const char* panels[] = {"Panel1", "Panel4", "Panel5", "Panel2", "Panel3"};
  // In screen order: lock count, full lock release count, capture range, threshold, tone time. The
  // panel numbers do not follow that order, so this list and the one above must change together.
  const QStringList expected = {"5", "10", "±20", "20", "20"};
  int previousTop = combo->y();
  for (int i = 0; i < 5; ++i) {
    auto* panel = dialog.findChild<QLabel*>(panels[i]);
    QCOMPARE(panel->text(), expected[i]);
    QVERIFY2(panel->y() > previousTop, panels[i]);
    previousTop = panel->y();
  }
  QVERIFY(Same(settings, ReceptionSettings{}));
}

void DetailSettingsDialogTest::storedValuesShowUnchanged_data() {
  QTest::addColumn<int>("field");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("shown");      // combo text or panel text
  QTest::addColumn<QString>("upDown");     // "" when the row is the combo
  QTest::addColumn<int>("position");

  // Limits between the entries are not rounded in the settings, just shown as one of them: 10 and
  // 20 both appear as the strict entry, and 100 matches none.
  QTest::newRow("limit 10 strict") << 5 << 10 << "厳しい" << "" << 0;
  QTest::newRow("limit 20 shows strict") << 5 << 20 << "厳しい" << "" << 0;
  QTest::newRow("limit 50 lenient") << 5 << 50 << "優しい" << "" << 0;
  QTest::newRow("limit 100 no entry") << 5 << 100 << "" << "" << 0;
  // The range arrows count in tens, rounded down, and start at 1: 25 stands at position 2 and 0 is
  // held at 1, while the panel shows the stored number. In the same way lock 99 shows as 99 with
  // its arrows at their top, 50.
  QTest::newRow("range 25") << 2 << 25 << "±25" << "UpDown5" << 2;
  QTest::newRow("range 0") << 2 << 0 << "±0" << "UpDown5" << 1;
  QTest::newRow("lock 99") << 0 << 99 << "99" << "UpDown1" << 50;
  QTest::newRow("threshold 5") << 3 << 5 << "5" << "UpDown2" << 10;
  QTest::newRow("tone 0") << 4 << 0 << "0" << "UpDown3" << 0;
}

void DetailSettingsDialogTest::storedValuesShowUnchanged() {
  QFETCH(int, field);
  QFETCH(int, value);
  QFETCH(QString, shown);
  QFETCH(QString, upDown);
  QFETCH(int, position);
  ReceptionSettings settings;
  Field(settings, field) = value;
  const ReceptionSettings before = settings;
  TForm4 dialog(settings);
  dialog.show();
  if (upDown.isEmpty()) {
    QCOMPARE(dialog.findChild<QComboBox*>("ComboBox1")->currentText(), shown);
  } else {
    auto* arrows = dialog.findChild<UpDown*>(upDown);
    QCOMPARE(arrows->Position(), position);
    // Arrows and panel share a number: "UpDown5" without its first six letters leaves "5", hence
    // "Panel5".
    const QString panel = "Panel" + upDown.mid(6);
    QCOMPARE(PanelText(dialog, panel.toUtf8().constData()), shown);
  }
  // Showing a value never changes it.
  QVERIFY(Same(settings, before));
}

void DetailSettingsDialogTest::entryChoiceSetsLimit_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("entry");
  QTest::addColumn<int>("expected");
  QTest::newRow("strict") << 30 << 0 << 10;
  QTest::newRow("lenient") << 30 << 2 << 50;
  QTest::newRow("normal") << 10 << 1 << 30;
  // 20 already shows entry 0, so picking that entry does not change the combo's index. The limit
  // must become 10 all the same, which a handler for index changes alone would miss.
  QTest::newRow("strict picked again over 20") << 20 << 0 << 10;
}

void DetailSettingsDialogTest::entryChoiceSetsLimit() {
  QFETCH(int, stored);
  QFETCH(int, entry);
  QFETCH(int, expected);
  ReceptionSettings settings;
  settings.SyncDetectLimit = stored;
  TForm4 dialog(settings);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* combo = dialog.findChild<QComboBox*>("ComboBox1");
  combo->showPopup();
  QListView* view = combo->findChild<QListView*>();
  QVERIFY(view != nullptr);
  QTRY_VERIFY(view->isVisible());
  // Pick the entry in the open list as the keyboard does.
  view->setCurrentIndex(view->model()->index(entry, 0));
  // The line above just marks the entry; Return picks it and closes the list. Calling
  // setCurrentIndex on the combo instead would skip the signal that a pick by the user sends.
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(settings.SyncDetectLimit, expected);
  QCOMPARE(combo->currentIndex(), entry);
}

void DetailSettingsDialogTest::arrowsWriteOnlyTheirField_data() {
  QTest::addColumn<QString>("upDown");
  QTest::addColumn<int>("field");
  QTest::addColumn<int>("start");
  QTest::addColumn<bool>("up");
  QTest::addColumn<int>("expected");
  QTest::addColumn<QString>("panel");

  QTest::newRow("lock up") << "UpDown1" << 0 << 5 << true << 6 << "6";
  QTest::newRow("lock at 50 stays") << "UpDown1" << 0 << 50 << true << 50 << "50";
  QTest::newRow("lock at 1 stays") << "UpDown1" << 0 << 1 << false << 1 << "1";
  // The arrows already stand at 50 for a stored 99, so this click cannot move them, yet it must
  // write 50.
  QTest::newRow("lock 99 comes into range") << "UpDown1" << 0 << 99 << true << 50 << "50";
  QTest::newRow("full release down") << "UpDown4" << 1 << 10 << false << 9 << "9";
  QTest::newRow("range up from 20") << "UpDown5" << 2 << 20 << true << 30 << "±30";
  // From 25 the position goes from 2 to 3, which gives 30 and not 35.
  QTest::newRow("range up from 25") << "UpDown5" << 2 << 25 << true << 30 << "±30";
  QTest::newRow("range at 200 stays") << "UpDown5" << 2 << 200 << true << 200 << "±200";
  QTest::newRow("range at 10 stays") << "UpDown5" << 2 << 10 << false << 10 << "±10";
  QTest::newRow("threshold up") << "UpDown2" << 3 << 20 << true << 21 << "21";
  QTest::newRow("threshold at 240 stays") << "UpDown2" << 3 << 240 << true << 240 << "240";
  QTest::newRow("threshold at 10 stays") << "UpDown2" << 3 << 10 << false << 10 << "10";
  QTest::newRow("tone reaches 0") << "UpDown3" << 4 << 1 << false << 0 << "0";
  QTest::newRow("tone at 0 stays") << "UpDown3" << 4 << 0 << false << 0 << "0";
}

void DetailSettingsDialogTest::arrowsWriteOnlyTheirField() {
  QFETCH(QString, upDown);
  QFETCH(int, field);
  QFETCH(int, start);
  QFETCH(bool, up);
  QFETCH(int, expected);
  QFETCH(QString, panel);
  ReceptionSettings settings;
  Field(settings, field) = start;
  // Copying the start state and changing one field in the copy lets a single comparison show both
  // that the field was written and that the other compared ones were left alone.
  ReceptionSettings wanted = settings;
  Field(wanted, field) = expected;
  TForm4 dialog(settings);
  dialog.show();
  ClickArrow(dialog.findChild<UpDown*>(upDown), up);
  QVERIFY(Same(settings, wanted));
  QCOMPARE(PanelText(dialog, ("Panel" + upDown.mid(6)).toUtf8().constData()), panel);
}

void DetailSettingsDialogTest::closingUndoesNothing() {
  ReceptionSettings settings;
  {
    TForm4 dialog(settings);
    dialog.show();
    ClickArrow(dialog.findChild<UpDown*>("UpDown1"), true);
    ClickArrow(dialog.findChild<UpDown*>("UpDown3"), false);
    // close() hides the dialog, and the same object is shown again below. It lives on the stack,
    // so it must not delete itself on closing.
    dialog.close();
    QCOMPARE(settings.LockCount, 6);
    QCOMPARE(settings.ToneDetectTime, 19);
    // Opened again, it shows the changed values.
    dialog.show();
    QCOMPARE(PanelText(dialog, "Panel1"), QString("6"));
    QCOMPARE(PanelText(dialog, "Panel3"), QString("19"));
  }
  // The dialog is destroyed by now, so its destructor has not put the old value back either.
  QCOMPARE(settings.LockCount, 6);
}

void DetailSettingsDialogTest::centresOnTheDisplayImage() {
  QWidget main;
  main.setGeometry(100, 50, 800, 600);
  QWidget image(&main);
  image.setGeometry(10, 20, 760, 500);
  main.show();
  ReceptionSettings settings;
  TForm4 dialog(settings, &main, &image);
  dialog.show();
  // The origin is asked for, so the check holds wherever the platform puts the main window. Half
  // of the 760 x 500 image is 380 and 250, half of the dialog is 160 and 90, which leaves an
  // offset of 220 and 160.
  const QPoint imageOrigin = image.mapToGlobal(QPoint(0, 0));
  // 320 x 180: the two groups and the robust reception row below them.
  QCOMPARE(dialog.pos(), QPoint(imageOrigin.x() + 380 - 160, imageOrigin.y() + 250 - 90));
}

void DetailSettingsDialogTest::robustCheckBoxShowsAndWritesTheSwitch() {
  ReceptionSettings settings;
  settings.RobustReception = true;
  TForm4 dialog(settings);
  dialog.show();
  auto* box = dialog.findChild<QCheckBox*>("CheckBox1");
  QVERIFY(box != nullptr);
  QVERIFY(box->isChecked());
  const ReceptionSettings before = settings;
  // The click goes to the left end, where the box itself is drawn. The middle of a widget wider
  // than its text might not react.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  QVERIFY(!box->isChecked());
  QCOMPARE(settings.RobustReception, false);  // written at once, nothing else touched
  // The copy still holds RobustReception as true; the two compare equal because Same leaves that
  // field out.
  QVERIFY(Same(settings, before));
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  QCOMPARE(settings.RobustReception, true);
}

}  // namespace tarnwell

QTEST_MAIN(tarnwell::DetailSettingsDialogTest)
#include "DetailSettingsDialogTest.moc"

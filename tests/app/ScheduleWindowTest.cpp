// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule window driven as an operator would: the clock button opens
// it, a schedule file is loaded, a station ticked with a frequency, the
// receiver's address typed and following switched on. As the (test's)
// clock runs, the title shows the next transmission, a minute before it
// automatic control and saving are armed without a question and hamlib's
// dummy rig is tuned, and a picture that begins in the slot is named by it.
// A picture on screen at that moment is saved, not asked about; when that
// save fails the picture waits in memory and no box appears. Arming waits
// for an operation under way instead of running inside it.

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/MainWindowHarness.h"
#include "app/ScheduleDriver.h"
#include "rig/RigctlClient.h"
#include "station/ScheduleWindow.h"
#include "support/RigctldProcess.h"

using namespace tarnwell;
using tarnwell::test::Harness;

namespace {

UtcSeconds At(const char* text) { return ParseUtc(text).value(); }

std::string WriteSchedule(const QTemporaryDir& dir) {
  const std::string path = dir.filePath(QStringLiteral("coast.xml")).toStdString();
  std::ofstream(path) << R"xml(<OCPNWeatherFaxSchedules>
  <Station Name="Test Coast">
    <Frequency khz="7880,13882.5">
      <Map Time="1000" Contents="Surface analysis" Duration="15"/>
    </Frequency>
  </Station>
  <Station Name="Other Harbour">
    <Frequency khz="5100"><Map Time="1200" Contents="Ice chart"/></Frequency>
  </Station>
</OCPNWeatherFaxSchedules>
)xml";
  return path;
}

// Opens the window through the main window's button and loads `file`.
ScheduleWindow* OpenAndLoad(Harness& h, const std::string& file) {
  auto* button = h.Find<QPushButton>("ScheduleButton");
  if (button == nullptr) return nullptr;
  QTest::mouseClick(button, Qt::LeftButton);
  auto* window = h.window->findChild<ScheduleWindow*>(QStringLiteral("ScheduleWindow"));
  if (window == nullptr || !window->isVisible()) return nullptr;
  auto* edit = window->findChild<QLineEdit*>(QStringLiteral("FileEdit"));
  edit->setText(QString::fromStdString(file));
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("LoadButton")), Qt::LeftButton);
  return window;
}

void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

class ScheduleWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void followsASchedule();
  void aPictureOnScreenIsSavedNotAskedAbout();
  void armingWaitsForTheOperationUnderWay();
  void aFailedSaveWhenArmingKeepsThePictureWithoutABox();
};

void ScheduleWindowTest::followsASchedule() {
  QTemporaryDir dir;
  const std::string file = WriteSchedule(dir);
  test::Rigctld rigctld(std::filesystem::path(dir.path().toStdString()) / "rigctld");
  const bool haveRig = rigctld.Running();
  if (!haveRig) qWarning("rigctld is not installed or did not start: the receiver is not checked");

  Harness h;
  h.ShowWithProgress();
  UtcSeconds now = At("2025-06-01 09:58:30");
  ScheduleDriver& driver = h.window->Schedule();
  driver.Clock = [&now] { return now; };

  ScheduleWindow* window = OpenAndLoad(h, file);
  QVERIFY(window != nullptr);
  auto* stations = window->findChild<QTableWidget*>(QStringLiteral("StationTable"));
  QCOMPARE(stations->rowCount(), 2);
  QCOMPARE(stations->item(0, 0)->text(), QStringLiteral("Test Coast"));
  stations->item(0, 0)->setCheckState(Qt::Checked);
  auto* frequency = window->findChild<QComboBox*>(QStringLiteral("Frequency0"));
  QVERIFY(frequency != nullptr);
  QCOMPARE(frequency->count(), 3);
  frequency->setCurrentIndex(2);  // 13882.5 kHz
  if (haveRig) {
    Type(window->findChild<QLineEdit*>(QStringLiteral("HostEdit")), QStringLiteral("127.0.0.1"));
    Type(window->findChild<QLineEdit*>(QStringLiteral("PortEdit")), QString::number(rigctld.Port()));
  }
  auto* follow = window->findChild<QCheckBox*>(QStringLiteral("FollowCheck"));
  QTest::mouseClick(follow, Qt::LeftButton);
  QVERIFY(follow->isChecked());
  QVERIFY(driver.Controls().Following());

  driver.Tick();
  QVERIFY2(h.window->windowTitle().contains(QStringLiteral("次の送信 10:00Z Test Coast Surface analysis（あと 1:30）")),
           qPrintable(h.window->windowTitle()));
  auto* next = window->findChild<QTableWidget*>(QStringLiteral("NextTable"));
  QVERIFY(next->rowCount() >= 1);
  QCOMPARE(next->item(0, 0)->text(), QStringLiteral("10:00"));
  QCOMPARE(next->item(0, 3)->text(), QStringLiteral("13882.5"));
  QCOMPARE(next->item(0, 4)->text(), QStringLiteral("1:30"));
  auto* button3 = h.Find<QAbstractButton>("Button3");
  auto* speedButton3 = h.Find<QAbstractButton>("SpeedButton3");
  QVERIFY(!button3->isChecked());

  // A minute before: armed, without a question, and the receiver tuned.
  now = At("2025-06-01 09:59:00");
  driver.Tick();
  QVERIFY(h.Engine().State.AutoControlArmed);
  QVERIFY(h.Engine().State.AutoSaveArmed);
  QVERIFY(button3->isChecked());
  QVERIFY(speedButton3->isChecked());
  QVERIFY(h.messages.questions.isEmpty());
  QVERIFY2(h.window->windowTitle().contains(QStringLiteral("まもなく送信 10:00Z Test Coast")),
           qPrintable(h.window->windowTitle()));
  if (haveRig) {
    auto* status = window->findChild<QLabel*>(QStringLiteral("RigStatus"));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("13880.6 kHz USB")), 10000);
    const RigOutcome rig = ReadRig({"127.0.0.1", rigctld.Port()});
    QVERIFY2(rig.Ok, rig.Error.c_str());
    QCOMPARE(rig.FrequencyHz, std::int64_t{13880600});
    QCOMPARE(QString::fromStdString(rig.Mode), QStringLiteral("USB"));
  }

  // The start signal inside the slot: the picture is named by it.
  now = At("2025-06-01 10:00:20");
  h.Engine().Controls.AutomaticStart();
  driver.AfterPass();
  now = At("2025-06-01 10:09:00");
  driver.Tick();
  QVERIFY(h.Engine().AutoSave.NameHook);
  QCOMPARE(QString::fromStdString(h.Engine().AutoSave.NameHook()),
           QStringLiteral("20250601_1000Z_Test-Coast_Surface-analysis"));
  QVERIFY2(h.window->windowTitle().contains(QStringLiteral("受信枠 10:00Z Test Coast")), qPrintable(h.window->windowTitle()));

  // Off: the usual names and title again.
  QTest::mouseClick(follow, Qt::LeftButton);
  QVERIFY(!driver.Controls().Following());
  driver.Tick();
  QVERIFY(!h.Engine().AutoSave.NameHook);
  QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
}

void ScheduleWindowTest::aPictureOnScreenIsSavedNotAskedAbout() {
  QTemporaryDir dir;
  const std::string file = WriteSchedule(dir);
  Harness h;
  h.ShowWithProgress();
  UtcSeconds now = At("2025-06-01 09:50:00");
  ScheduleDriver& driver = h.window->Schedule();
  driver.Clock = [&now] { return now; };
  ReceptionEngine& e = h.Engine();
  e.AutoSave.WorkFolder = dir.path().toStdString();
  e.AutoSave.Kind = AutoSaveKind::DataFile;
  // A picture swept by hand and left on screen.
  QTest::mouseClick(h.Find<QAbstractButton>("Button2"), Qt::LeftButton);
  for (int r = 0; r < 30; ++r) e.Sweep.HandOver(e.State.LineBuffer);
  QTest::mouseClick(h.Find<QAbstractButton>("Button2"), Qt::LeftButton);
  QVERIFY(!e.State.Sweeping);
  QVERIFY(e.State.SweepColumn > 0);

  ScheduleWindow* window = OpenAndLoad(h, file);
  QVERIFY(window != nullptr);
  window->findChild<QTableWidget*>(QStringLiteral("StationTable"))->item(0, 0)->setCheckState(Qt::Checked);
  QTest::mouseClick(window->findChild<QCheckBox*>(QStringLiteral("FollowCheck")), Qt::LeftButton);
  now = At("2025-06-01 09:59:10");
  driver.Tick();

  QVERIFY(h.messages.questions.isEmpty());
  QVERIFY(h.messages.errors.isEmpty());
  QVERIFY(QFile::exists(dir.filePath(QStringLiteral("20250601_0959Z.orv"))));
  QCOMPARE(e.State.SweepColumn, 0);
  QVERIFY(e.State.AutoControlArmed);
  QVERIFY(e.State.AutoSaveArmed);
}

// Follows the first station of `file`, the follower's clock reading `now`.
bool Follow(Harness& h, const std::string& file, const UtcSeconds& now) {
  ScheduleDriver& driver = h.window->Schedule();
  driver.Clock = [&now] { return now; };
  ScheduleWindow* window = OpenAndLoad(h, file);
  if (window == nullptr) return false;
  window->findChild<QTableWidget*>(QStringLiteral("StationTable"))->item(0, 0)->setCheckState(Qt::Checked);
  QTest::mouseClick(window->findChild<QCheckBox*>(QStringLiteral("FollowCheck")), Qt::LeftButton);
  return driver.Controls().Following();
}

void ScheduleWindowTest::armingWaitsForTheOperationUnderWay() {
  QTemporaryDir dir;
  const std::string file = WriteSchedule(dir);
  Harness h;
  h.ShowWithProgress();
  UtcSeconds now = At("2025-06-01 09:50:00");
  QVERIFY(Follow(h, file, now));
  ReceptionEngine& e = h.Engine();
  ScheduleDriver& driver = h.window->Schedule();

  // The minute before the transmission comes during a long operation (its
  // progress window lets the timer through): nothing is pressed inside it,
  // however often the clock ticks.
  now = At("2025-06-01 09:59:05");
  std::optional<OperationScope> operation = e.Controls.BeginOperation(LockKind::KeepAutomatic);
  QVERIFY(operation.has_value());
  driver.Tick();
  driver.Tick();
  QVERIFY(!e.State.AutoControlArmed);
  QVERIFY(!e.State.AutoSaveArmed);
  // Its end arms.
  operation.reset();
  QVERIFY(e.State.AutoControlArmed);
  QVERIFY(e.State.AutoSaveArmed);
  QVERIFY(h.Find<QAbstractButton>("Button3")->isChecked());
  QVERIFY(h.messages.questions.isEmpty());
}

void ScheduleWindowTest::aFailedSaveWhenArmingKeepsThePictureWithoutABox() {
  QTemporaryDir dir;
  const std::string file = WriteSchedule(dir);
  Harness h;
  h.ShowWithProgress();
  UtcSeconds now = At("2025-06-01 09:50:00");
  ReceptionEngine& e = h.Engine();
  e.AutoSave.WorkFolder = dir.filePath(QStringLiteral("gone")).toStdString();
  e.AutoSave.Kind = AutoSaveKind::DataFile;
  QTest::mouseClick(h.Find<QAbstractButton>("Button2"), Qt::LeftButton);
  for (int r = 0; r < 30; ++r) e.Sweep.HandOver(e.State.LineBuffer);
  QTest::mouseClick(h.Find<QAbstractButton>("Button2"), Qt::LeftButton);
  QVERIFY(e.State.SweepColumn > 0);
  QVERIFY(Follow(h, file, now));

  now = At("2025-06-01 09:59:10");
  h.window->Schedule().Tick();
  // No box, no question; the picture waits and the title says so.
  QVERIFY(h.messages.errors.isEmpty());
  QVERIFY(h.messages.questions.isEmpty());
  QCOMPARE(e.Saver.Waiting(), std::size_t{1});
  QVERIFY2(h.window->windowTitle().contains(QStringLiteral("自動保存できません・1 枚保留中")),
           qPrintable(h.window->windowTitle()));
  // Reception is armed all the same, over a cleared screen.
  QCOMPARE(e.State.SweepColumn, 0);
  QVERIFY(e.State.AutoControlArmed);
  QVERIFY(e.State.AutoSaveArmed);
  // The folder comes: the waiting picture is written under the name it had.
  QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("gone"))));
  QVERIFY(e.Saver.RetryWaiting());
  QVERIFY(QFile::exists(dir.filePath(QStringLiteral("gone/20250601_0959Z.orv"))));
}

QTEST_MAIN(ScheduleWindowTest)
#include "ScheduleWindowTest.moc"

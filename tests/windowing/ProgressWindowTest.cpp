// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window: where it appears over the main window, what Show,
// Step, SetText and Close do, and how often it really lets events through.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "windowing/ProgressWindow.h"
#include "windowing/WindowFont.h"

using namespace tarnwell;

// Checks the progress window's position over its main window, its fixed layout, its reactions to
// Show, Step, SetText and Close, and the rate at which it lets events run. The placement test is
// fed with rows from its data function and compares the pure calculation as well as a window
// really shown. The last test counts zero-delay timers, which can fire only while events are being
// processed.
class ProgressWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void placement_data();
  void placement();
  void showStepClose();
  void eventsRunAtMostEveryFewMilliseconds();
};

// QtTest calls this before placement and then runs placement once per row. 164 and 24 are half of
// the window's 328 by 48, so the first row expects 339, 353.
void ProgressWindowTest::placement_data() {
  QTest::addColumn<QPoint>("mainCorner");
  QTest::addColumn<QPoint>("expected");
  // Centred 380 right of and 250 below the main window's corner.
  QTest::newRow("start position") << QPoint(123, 127) << QPoint(123 + 380 - 164, 127 + 250 - 24);
  QTest::newRow("moved") << QPoint(400, 310) << QPoint(400 + 380 - 164, 310 + 250 - 24);
}

void ProgressWindowTest::placement() {
  QFETCH(QPoint, mainCorner);
  QFETCH(QPoint, expected);
  QCOMPARE(TForm2::PlacementFor(mainCorner), expected);

  QWidget mainWindow;
  mainWindow.resize(888, 551);
  mainWindow.move(mainCorner);
  mainWindow.show();
  QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
  TForm2 progress(&mainWindow);
  progress.Show("データ初期化中...");
  // Uses the position the main window really has, since a window system may not put it exactly
  // where move() asked.
  QCOMPARE(progress.pos(), TForm2::PlacementFor(mainWindow.frameGeometry().topLeft()));
  // Its middle is 380 right of and 250 below the main window's corner.
  QCOMPARE(progress.frameGeometry().topLeft() + QPoint(328 / 2, 48 / 2),
           mainWindow.frameGeometry().topLeft() + QPoint(380, 250));
  progress.Close();
}

void ProgressWindowTest::showStepClose() {
  QWidget mainWindow;
  mainWindow.show();
  TForm2 progress(&mainWindow);
  QCOMPARE(progress.size(), QSize(328, 48));
  QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(progress.font().pixelSize(), 12);
  auto* label = progress.findChild<QLabel*>(QStringLiteral("Label1"));
  auto* bar = progress.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  QVERIFY(label && bar);
  QCOMPARE(label->text(), QStringLiteral("処理中..."));
  QCOMPARE(label->geometry(), QRect(8, 8, 313, 17));
  QCOMPARE(label->alignment(), Qt::AlignCenter);
  QCOMPARE(bar->geometry(), QRect(8, 24, 313, 17));
  QCOMPARE(bar->minimum(), 0);
  QCOMPARE(bar->maximum(), 100);

  // Starts away from 0, so that the reset by Show can be seen.
  bar->setValue(70);
  progress.Show("データ初期化中...");
  QVERIFY(progress.isVisible());
  QVERIFY(!progress.isModal());
  QCOMPARE(label->text(), QStringLiteral("データ初期化中..."));
  QCOMPARE(bar->value(), 0);
  progress.Step(45);
  QCOMPARE(bar->value(), 45);
  progress.Step(140);
  // QProgressBar ignores values outside its range and would have stayed at 45, so Step has to
  // limit them itself: 140 becomes 100 and -3 becomes 0.
  QCOMPARE(bar->value(), 100);
  progress.Step(-3);
  QCOMPARE(bar->value(), 0);
  progress.SetText("画面初期化中...");
  QCOMPARE(label->text(), QStringLiteral("画面初期化中..."));
  progress.Close();
  QVERIFY(!progress.isVisible());
}

void ProgressWindowTest::eventsRunAtMostEveryFewMilliseconds() {
  QWidget mainWindow;
  TForm2 progress(&mainWindow);
  int timerRuns = 0;
  // Fires the next time events are processed, so timerRuns tells whether that happened.
  QTimer::singleShot(0, this, [&] { ++timerRuns; });
  progress.Show("x");  // lets events through once
  QCOMPARE(timerRuns, 1);

  QElapsedTimer sinceShow;
  sinceShow.start();
  QTimer::singleShot(0, this, [&] { ++timerRuns; });
  // Comes too soon after Show, so the second timer must stay waiting.
  progress.LetEventsThrough();
  // Only meaningful when this machine did not stall for the interval itself.
  if (sinceShow.elapsed() < 4) QCOMPARE(timerRuns, 1);

  // Longer than the interval, so the next call has to process events. The count is 2 even if a
  // stall let the timer run earlier, since it fires once.
  QThread::msleep(8);
  progress.LetEventsThrough();
  QCOMPARE(timerRuns, 2);
  progress.Close();
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"

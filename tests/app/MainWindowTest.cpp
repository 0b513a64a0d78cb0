// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls against the layout in both languages, its
// place on the screens, the first activation after a failed start-up, the
// processing passes driven by a fake audio source, and the wiring of the
// controls to the engine. Files and dialogs: MainWindowFilesTest.

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/MainWindowHarness.h"
#include "storage/ExportDialog.h"
#include "support/OwnedAccess.h"

using namespace tarnwell;
using tarnwell::test::CaptionOf;
using tarnwell::test::Harness;
using tarnwell::test::InterfaceLanguageGuard;


// Drives the main window as an operator would, finding controls by object name, and reads the
// outcome from the widgets, from grabbed pictures and from the engine's state. Each test builds
// its own Harness with its own window; in most of them a fake source supplies the audio. Buffers
// delivered through the probe only queue notifications: the passes run when the event loop is next
// processed, and each hands its samples to the harness, which keeps them for comparison. Slots
// ending in _data supply the rows for the test of the same name. The last two tests click from a
// zero timer, so that the click lands in the middle of a running operation.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void layout_data();
  void layout();
  void windowAndStartState();
  void englishInterface();
  void storedPositionOffEveryScreen_data();
  void storedPositionOffEveryScreen();
  void firstActivation_data();
  void firstActivation();
  void unreadableRecordingNamesTheFile();
  void passes_data();
  void passes();
  void notificationsAfterCloseChangeNothing();
  void passThatLetsEventsThroughDoesNotNest();
  void receiveButtonsReachTheEngine();
  void comboBoxesSetTheSyncWindow();
  void spectrumClick_data();
  void spectrumClick();
  void displayShowsTheEngineBitmap();
  void lampsFollowTheirOwnState();
  void enterPressesTheExitButton();
  void sweepClickDuringAClearDoesNothing();
  void clearClickDuringAutomaticSaveDoesNothing();
};

void MainWindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("english");
  // The Japanese captions, then the English ones of an English locale.
  auto row = [](const char* name, const char* japanese, const char* english) {
    // Each control gives two rows, such as "Button2" and "Button2 en", so a failure names both the
    // control and the language.
    QTest::addRow("%s", name) << QString::fromLatin1(name) << QString::fromUtf8(japanese) << false;
    QTest::addRow("%s en", name) << QString::fromLatin1(name) << QString::fromUtf8(english) << true;
  };
  // CaptionOf returns an empty text for a widget that is no button, group box or label, so a row
  // such as ComboBox5 checks only that the control exists and where it lies.
  row("ScrollBox1", "", "");
  row("Image1", "", "");
  row("Panel7", "", "");
  row("Image3", "", "");
  row("GroupBox2", "受信操作", "Receive");
  // The wide spaces inside a caption belong to the expected text, which is compared character by
  // character.
  row("Button2", "掃　　 引", "Sweep");
  row("Button3", "自動制御", "Auto APT");
  row("SpeedButton3", "自動保存", "Auto save");
  row("SpeedButton1", "同　　　期", "Sync");
  row("GroupBox1", "パラメータ", "Parameters");
  row("Label3", "回転速度", "Speed");
  row("ComboBox5", "", "");
  row("Label1", "同期信号長", "Sync length");
  row("ComboBox4", "", "");
  row("SpeedButton2", "", "");
  row("ScheduleButton", "", "");
  row("Button9", "詳細設定", "Advanced");
  row("Panel1", "", "");
  row("Label2", "同期検出", "Sync");
  row("Panel2", "", "");
  row("Label4", "同期補足", "Lock");
  row("Panel3", "", "");
  row("Label15", "制御信号", "APT");
  row("Panel8", "", "");
  row("Button4", "データ読込", "Load data");
  row("Button5", "データ保存", "Save data");
  row("Button6", "画像保存", "Save image");
  row("Button7", "印刷", "Print");
  row("Button1", "画面消去", "Clear");
  row("Button8", "縦表示", "Portrait");
  row("Button11", "XY反転", "XY flip");
  row("Button10", "色処理", "Palette");
  row("BitBtn1", "終　　　　了", "Exit");
}

// Every control is there with its caption, fully inside its parent, and
// clear of its siblings, so no caption or button is hidden or cut off.
void MainWindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(bool, english);
  // Declared before the harness, the guard sets the language before the window is built and puts
  // Japanese back only after the window is gone.
  const InterfaceLanguageGuard language(english);
  Harness h;
  h.window->show();
  auto* w = h.window->findChild<QWidget*>(name);
  QVERIFY2(w != nullptr, qPrintable(name));
  QCOMPARE(CaptionOf(w), caption);
  QWidget* parent = w->parentWidget();
  QVERIFY(parent != nullptr);
  // The content of a scroll area sits in a viewport whose parent is the area itself. Such content
  // may be larger than the viewport, so it is excused from lying inside its parent.
  if (!qobject_cast<QScrollArea*>(parent->parentWidget())) {  // the display scrolls
    QVERIFY2(parent->rect().contains(w->geometry()), qPrintable(name));
  }
  // The width is taken in the control's own font, since some buttons use a larger one than the
  // window. Group box titles are left out.
  if (!caption.isEmpty() && !qobject_cast<QGroupBox*>(w)) {
    QVERIFY2(w->fontMetrics().horizontalAdvance(caption) <= w->width(), qPrintable(name));
  }
  for (QObject* o : parent->children()) {
    auto* sibling = qobject_cast<QWidget*>(o);
    // Unnamed siblings are not part of the layout under test, and hidden ones cover nothing.
    if (sibling == nullptr || sibling == w || sibling->objectName().isEmpty() || !sibling->isVisibleTo(parent)) continue;
    // Controls that merely touch are accepted: one at x 0 with width 100 ends at pixel 99 and does
    // not intersect a neighbour that starts at 100.
    QVERIFY2(!sibling->geometry().intersects(w->geometry()),
             qPrintable(name + QStringLiteral(" overlaps ") + sibling->objectName()));
  }
}

void MainWindowTest::storedPositionOffEveryScreen_data() {
  QTest::addColumn<QPoint>("stored");
  QTest::addColumn<bool>("kept");
  QTest::newRow("on the screen") << QPoint(40, 50) << true;
  QTest::newRow("where another monitor was") << QPoint(3000, 200) << false;
  // Here x would be fine and only y is off, which must be enough for the window to be moved.
  QTest::newRow("above the top") << QPoint(40, -400) << false;
}

void MainWindowTest::storedPositionOffEveryScreen() {
  QFETCH(QPoint, stored);
  QFETCH(bool, kept);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("tarnwell.ini"));
  QFile ini(path);
  QVERIFY(ini.open(QIODevice::WriteOnly));
  ini.write(QStringLiteral("[Form]\nFormX=%1\nFormY=%2\n").arg(stored.x()).arg(stored.y()).toUtf8());
  // Closing writes the text out; the window reads the file while the harness is being built.
  ini.close();
  // The path is static and read only in the Harness constructor, so it is set just before and
  // cleared just after. Left set, it would give later harnesses this file too.
  Harness::settingsPath = path.toStdString();
  Harness h;
  Harness::settingsPath.clear();
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  if (kept) {
    QCOMPARE(h.window->pos(), stored);
  } else {
    // The title bar's start is on the primary screen.
    QVERIFY2(primary.contains(h.window->pos()),
             qPrintable(QStringLiteral("at %1,%2").arg(h.window->x()).arg(h.window->y())));
  }
}

// Under an English locale the windows' texts and the engine's texts (its
// error messages, the caption it gives the view button) are English; under
// Japanese they are as written.
void MainWindowTest::englishInterface() {
  QTemporaryDir folder;
  const QString chart = folder.filePath(QStringLiteral("chart.orv"));
  QFile f(chart);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // A data file of 3 lines with 1500 bytes each. The length 11 keeps the zero bytes of the header,
  // at which a plain C string would stop.
  f.write(QByteArray("OrvFax2\x02\x00\x00\x03", 11) + QByteArray(3 * 1500, char(90)));
  f.close();
  const QString missing = folder.filePath(QStringLiteral("missing.orv"));
  struct Case {
    bool english;
    QString loadData, cannotLoad, landscape, dialogTitle;
  };
  const Case cases[] = {
      {true, QStringLiteral("Load data"), QStringLiteral("Cannot load."), QStringLiteral("Landscape"),
       QStringLiteral("Picture type")},
      {false, QStringLiteral("データ読込"), QStringLiteral("読込ができません"), QStringLiteral("横表示"),
       QStringLiteral("ビットマップ種類選択")},
  };
  for (const Case& c : cases) {
    // The guard lives for one turn of the loop, so Japanese is back before the next case chooses
    // its language.
    const InterfaceLanguageGuard language(c.english);
    {
      // This harness has a block of its own, so its window is gone before the second one is built.
      // The first start-up loads a good file, the second names a file that does not exist and so
      // brings up the error text.
      Harness h(true, {}, chart.toStdString());
      h.window->show();
      QTRY_COMPARE(h.Engine().State.PictureLoaded, 1);
      QCOMPARE(h.Find<QPushButton>("Button4")->text(), c.loadData);
      QTest::mouseClick(h.Find<QPushButton>("Button8"), Qt::LeftButton);
      QTRY_COMPARE(h.Find<QPushButton>("Button8")->text(), c.landscape);
    }
    Harness h(true, {}, missing.toStdString());
    h.window->show();
    QTRY_COMPARE(h.messages.errors, QStringList{c.cannotLoad});
    ExportChoice choice;
    // The dialog is built without being shown; its title is already set by then.
    const TForm6 dialog(choice);
    QCOMPARE(dialog.windowTitle(), c.dialogTitle);
  }
}

void MainWindowTest::windowAndStartState() {
  Harness h;
  TForm1& w = *h.window;
  QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwell"));
  // Equal minimum and maximum sizes mean that the window cannot be resized.
  QCOMPARE(w.minimumSize(), QSize(888, 551));
  QCOMPARE(w.maximumSize(), QSize(888, 551));
  QCOMPARE(w.font().pixelSize(), 12);
  QCOMPARE(w.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
  // The stand-in faces really carry the Japanese captions.
  QVERIFY(QFontMetrics(w.font()).inFontUcs4(U'掃'));
  QVERIFY(QFontMetrics(w.font()).inFontUcs4(U'ゴ'));

  auto* button2 = h.Find<QPushButton>("Button2");
  QVERIFY(button2->font().bold());
  QCOMPARE(button2->font().pixelSize(), 15);
  QCOMPARE(button2->palette().color(QPalette::ButtonText), QColor(Qt::red));
  for (const char* name : {"Button2", "Button3", "SpeedButton3", "SpeedButton1"}) {
    auto* toggle = h.Find<QPushButton>(name);
    QVERIFY2(toggle->isCheckable(), name);
    QCOMPARE(toggle->font().pixelSize(), 15);
  }
  QVERIFY(h.Find<QPushButton>("BitBtn1")->isDefault());
  QVERIFY(h.Find<QPushButton>("SpeedButton2")->text().isEmpty());
  QVERIFY(!h.Find<QPushButton>("SpeedButton2")->icon().isNull());

  auto* rpm = h.Find<QComboBox>("ComboBox5");
  auto* sync = h.Find<QComboBox>("ComboBox4");
  QVERIFY(!rpm->isEditable() && !sync->isEditable());
  QCOMPARE(rpm->count(), 2);
  QCOMPARE(rpm->itemText(1), QStringLiteral("60 rpm"));
  QCOMPARE(rpm->currentIndex(), 0);
  QCOMPARE(sync->count(), 10);
  QCOMPARE(sync->itemText(0), QStringLiteral("8 msec"));
  QCOMPARE(sync->itemText(9), QStringLiteral("50 msec"));
  // Entry 3 at the first speed goes with a SyncWindow of 160, the value from which
  // comboBoxesSetTheSyncWindow starts.
  QCOMPARE(sync->currentIndex(), 3);
  QCOMPARE(h.Engine().State.SyncWindow, 160);

  // Sync down, auto save disabled, everything else up and enabled.
  QVERIFY(h.Find<QPushButton>("SpeedButton1")->isChecked());
  QVERIFY(!h.Find<QPushButton>("SpeedButton3")->isEnabled());
  for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8",
                           "Button9", "Button10", "Button11", "SpeedButton1", "SpeedButton2", "BitBtn1"}) {
    QVERIFY2(h.Find<QPushButton>(name)->isEnabled(), name);
  }
  for (const char* name : {"Button2", "Button3", "SpeedButton3"}) QVERIFY2(!h.Find<QPushButton>(name)->isChecked(), name);

  // Display and monitor black, capture running.
  for (const char* name : {"Image1", "Image3"}) {
    const QImage shot = h.Find(name)->grab().toImage();
    QVERIFY2(!shot.isNull(), name);
    QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(Qt::black));
  }
  // The window has not been shown in this test, so the capture was started by building it, and
  // exactly once.
  QVERIFY(w.CaptureOpen());
  QCOMPARE(h.probe.starts, 1);
  QCOMPARE(h.Engine().State.StartupErrorPending, 0);
}

void MainWindowTest::firstActivation_data() {
  QTest::addColumn<bool>("sourceStarts");
  QTest::newRow("start-up failed") << false;
  QTest::newRow("start-up succeeded") << true;
}

void MainWindowTest::firstActivation() {
  QFETCH(bool, sourceStarts);
  Harness h(sourceStarts);
  TForm1& w = *h.window;
  // The source is opened while the window is built, so a failure is already known here, but it is
  // kept until the first activation.
  QCOMPARE(w.CaptureOpen(), sourceStarts);
  QVERIFY(h.messages.errors.isEmpty());  // nothing is shown before the activation

  w.show();
  QTRY_COMPARE(h.Engine().State.FirstActivationDone, std::uint8_t{1});
  // Gives the window time to close itself after the error, or to show that it stays open.
  QTest::qWait(20);
  QCOMPARE(w.ClosedForStartupError(), !sourceStarts);
  if (sourceStarts) {
    QVERIFY(w.isVisible());
    QCOMPARE(h.messages.beeps, 0);
    QVERIFY(h.messages.errors.isEmpty());
  } else {
    QVERIFY(!w.isVisible());
    QCOMPARE(h.messages.beeps, 1);
    QCOMPARE(h.messages.errors,
             QStringList{QStringLiteral("録音デバイスをオープンできないためプログラムの実行ができません")});
  }

  // Later activations show nothing.
  w.show();
  w.activateWindow();
  QTest::qWait(20);
  // Called directly as well, so that the check does not depend on the window system sending
  // another activation.
  w.FormActivate();
  QCOMPARE(h.messages.errors.size(), sourceStarts ? 0 : 1);
  QCOMPARE(h.messages.beeps, sourceStarts ? 0 : 1);
  // Only the first activation closes the window after a failed start; shown again, it stays open.
  QVERIFY(w.isVisible());
}

void MainWindowTest::unreadableRecordingNamesTheFile() {
  const std::string path = "/nonexistent/folder/chart.wav";
  // With a recording named, the harness installs no fake source, so `true` has no effect here and
  // the failure comes from the path.
  Harness h(true, path);
  QVERIFY(!h.window->CaptureOpen());
  // The window is never shown in this test, so the error stays pending and its text can be read
  // from the state.
  QCOMPARE(h.Engine().State.StartupErrorPending, 1);
  QVERIFY(QString::fromStdString(h.Engine().State.StartupErrorText).contains(QString::fromStdString(path)));
  h.window->CloseCaptureDevice();  // nothing open: nothing happens
  QVERIFY(!h.window->CaptureOpen());
}

void MainWindowTest::passes_data() {
  QTest::addColumn<QList<int>>("batches");  // buffers delivered before the loop runs
  // Each number is one batch. Nothing is taken out until the loop runs, so no batch here exceeds
  // the 32 buffers of one full cycle, and no samples may be lost.
  QTest::newRow("three together") << QList<int>{3};
  QTest::newRow("one at a time") << QList<int>{1, 1, 1};
  QTest::newRow("past buffer 31 to buffer 0") << QList<int>{32, 2};
  QTest::newRow("many rotations") << QList<int>{20, 30, 25, 31};
}

void MainWindowTest::passes() {
  QFETCH(QList<int>, batches);
  Harness h;
  int total = 0;
  for (int count : batches) {
    h.probe.DeliverBuffers(count);
    total += count;
    // One call has to work off the whole batch, however many buffers it held.
    QCoreApplication::processEvents();
    // The samples are compared with a running count, so a skipped, repeated or swapped buffer
    // shows up after the batch in which it happened.
    QVERIFY(h.TappedInOrder(total));
  }
  // The index wraps around. With buffers 0 to 31, the last row delivers 20 + 30 + 25 + 31 = 106
  // and ends at 106 % 32 = 10; the row with 32 and 2 ends at 2.
  QCOMPARE(h.Engine().State.NextBufferIndex, total % kBufferCount);
  QCOMPARE(h.probe.cycle->CompletedCount(), 0);
  QCOMPARE(h.probe.cycle->LostSamples(), std::uint64_t{0});
}

void MainWindowTest::notificationsAfterCloseChangeNothing() {
  Harness h;
  // A copy of the callback, because closing destroys the source and the test still has to call it
  // afterwards.
  const auto lateNotification = h.probe.bufferReady;
  h.probe.DeliverBuffers(2);  // their notifications wait in the queue
  h.window->CloseCaptureDevice();
  QVERIFY(!h.window->CaptureOpen());
  QCOMPARE(h.probe.stops, 1);
  QVERIFY(h.probe.destroyed);

  // Two kinds of late notification are covered: the two queued before the close and this one, sent
  // after it. Neither may start a pass.
  lateNotification();
  QCoreApplication::processEvents();
  QVERIFY(h.tapped.empty());
  QCOMPARE(h.Engine().State.NextBufferIndex, 0);
  // The work values are still zero, so no pass has calculated anything either.
  QVERIFY(std::all_of(std::begin(h.Engine().State.Work), std::end(h.Engine().State.Work),
                      [](double v) { return v == 0.0; }));

  // Closing twice is harmless; opening again starts from buffer 0.
  h.window->CloseCaptureDevice();
  h.window->OpenCaptureDevice();
  QVERIFY(h.window->CaptureOpen());
  QCOMPARE(h.probe.starts, 2);
  // The probe keeps counting its samples across the close. TappedInOrder expects a count from 0,
  // and nothing has been tapped so far, so the count is started anew.
  h.probe.nextSample = 0;
  h.probe.DeliverBuffers(1);
  QCoreApplication::processEvents();
  QVERIFY(h.TappedInOrder(1));
}

void MainWindowTest::passThatLetsEventsThroughDoesNotNest() {
  Harness h;
  // Only the first pass delivers more. Without this flag each pass would add two buffers and the
  // passes would never come to an end.
  bool delivered = false;
  h.duringPass = [&] {
    // Like a long operation inside a pass: more buffers complete and their
    // notifications arrive while events are let through.
    if (delivered) return;
    delivered = true;
    h.probe.DeliverBuffers(2);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The harness stores the samples of a pass before calling this hook, so exactly one buffer
    // must be there, even after five rounds of events.
    QVERIFY(h.tapped.size() == static_cast<std::size_t>(kBufferSamples));  // no pass ran inside
  };
  h.probe.DeliverBuffers(1);
  QCoreApplication::processEvents();
  QCOMPARE(h.maxPassDepth, 1);
  // The two buffers that arrived during the first pass are not lost: they are worked off after it,
  // in order, within the same processEvents() call.
  QVERIFY(h.TappedInOrder(3));
  QCOMPARE(h.Engine().State.NextBufferIndex, 3);
}

void MainWindowTest::receiveButtonsReachTheEngine() {
  Harness h;
  h.window->show();
  // A reference to the live state, so the checks below read the new values after each click.
  const ReceiverState& s = h.Engine().State;
  auto* button2 = h.Find<QPushButton>("Button2");
  auto* button3 = h.Find<QPushButton>("Button3");
  auto* speedButton3 = h.Find<QPushButton>("SpeedButton3");
  auto* speedButton1 = h.Find<QPushButton>("SpeedButton1");

  // Sweep on an empty display: starts without a question, locks the picture buttons.
  QTest::mouseClick(button2, Qt::LeftButton);
  QCOMPARE(s.Sweeping, 1);
  QVERIFY(button2->isChecked());
  QVERIFY(!h.Find<QPushButton>("Button1")->isEnabled());
  QVERIFY(!h.Find<QPushButton>("Button4")->isEnabled());
  QVERIFY(h.messages.questions.isEmpty());
  QTest::mouseClick(button2, Qt::LeftButton);
  QCOMPARE(s.Sweeping, 0);
  QVERIFY(!button2->isChecked());
  QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());

  // Auto control enables auto save; auto save without its dialog springs back up.
  QTest::mouseClick(button3, Qt::LeftButton);
  QCOMPARE(s.AutoControlArmed, 1);
  QVERIFY(button3->isChecked());
  QVERIFY(speedButton3->isEnabled());
  // The harness answers the automatic save dialog with false, as if it had been cancelled, so the
  // button must not stay down.
  QTest::mouseClick(speedButton3, Qt::LeftButton);
  QCOMPARE(s.AutoSaveArmed, 0);
  QVERIFY(!speedButton3->isChecked());
  QTest::mouseClick(button3, Qt::LeftButton);
  QCOMPARE(s.AutoControlArmed, 0);
  // Automatic saving is only available under automatic control, so switching the control off
  // disables its button again.
  QVERIFY(!speedButton3->isEnabled());

  // Sync off and on again.
  QTest::mouseClick(speedButton1, Qt::LeftButton);
  QCOMPARE(s.SyncEnabled, 0);
  QVERIFY(!speedButton1->isChecked());
  QTest::mouseClick(speedButton1, Qt::LeftButton);
  QCOMPARE(s.SyncEnabled, 1);
  QVERIFY(speedButton1->isChecked());

  // Clear screen on an empty display asks nothing.
  QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
  QVERIFY(h.messages.questions.isEmpty());
  QVERIFY(h.window->isVisible());
}

void MainWindowTest::comboBoxesSetTheSyncWindow() {
  Harness h;
  // SyncWindow depends on both boxes. Divider 2 halves 160 to 80; the shortest length then gives
  // 32, and going back to the first speed doubles that to 64. Each box therefore has to take the
  // other's current choice into account.
  h.Find<QComboBox>("ComboBox5")->setCurrentIndex(1);
  QCOMPARE(h.Engine().State.RpmDivider, 2);
  QCOMPARE(h.Engine().State.SyncWindow, 80);
  h.Find<QComboBox>("ComboBox4")->setCurrentIndex(0);
  QCOMPARE(h.Engine().State.SyncWindow, 32);
  h.Find<QComboBox>("ComboBox5")->setCurrentIndex(0);
  QCOMPARE(h.Engine().State.SyncWindow, 64);
}

void MainWindowTest::spectrumClick_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<bool>("stopped");
  QTest::newRow("left stops") << int(Qt::LeftButton) << true;
  QTest::newRow("right ignored") << int(Qt::RightButton) << false;
}

void MainWindowTest::spectrumClick() {
  QFETCH(int, button);
  QFETCH(bool, stopped);
  Harness h;
  h.window->show();
  QWidget* image3 = h.Find("Image3");
  QTest::mouseClick(image3, Qt::MouseButton(button), {}, QPoint(50, 50));
  QCOMPARE(h.Engine().State.SpectrumOn, stopped ? 0 : 1);
  // The stop notice is drawn into the bitmap and shown.
  const QImage shot = image3->grab().toImage();
  // The notice is red and white at this point. The comparison with `stopped` works both ways:
  // after a right click the pixel must be neither.
  QCOMPARE(shot.pixelColor(99, 104) == QColor(Qt::red) || shot.pixelColor(99, 104) == QColor(Qt::white), stopped);
}

void MainWindowTest::displayShowsTheEngineBitmap() {
  Harness h;
  ReceptionEngine& e = h.Engine();
  // The right and bottom edges are not filled: 100 to 110 and 200 to 205 cover columns 100 to 109
  // and rows 200 to 204. The checks take both inner corners and a pixel just outside.
  e.Picture.DisplayBitmap.FillRect(100, 200, 110, 205, Rgb{10, 200, 30});
  e.Window.ShowDisplay();
  const QImage shot = h.Find("Image1")->grab().toImage();
  QCOMPARE(shot.pixelColor(100, 200), QColor(10, 200, 30));
  QCOMPARE(shot.pixelColor(109, 204), QColor(10, 200, 30));
  QCOMPARE(shot.pixelColor(110, 204), QColor(Qt::black));
  QCOMPARE(shot.pixelColor(100, 199), QColor(Qt::black));
}

void MainWindowTest::lampsFollowTheirOwnState() {
  Harness h;
  ReceiverState& s = h.Engine().State;
  // The state is set directly, so RefreshFromEngine() has to carry it to the panels. Three
  // different colours make a mix-up between panels visible.
  s.Panel2 = Lamp::Lime;
  s.Panel3 = Lamp::Yellow;
  s.Panel8 = Lamp::Red;
  h.window->RefreshFromEngine();
  auto colour = [&](const char* name) { return h.Find<QFrame>(name)->palette().color(QPalette::Window); };
  QCOMPARE(colour("Panel2"), QColor(0, 255, 0));
  QCOMPARE(colour("Panel3"), QColor(255, 255, 0));
  QCOMPARE(colour("Panel8"), QColor(255, 0, 0));
  s.Panel2 = Lamp::Black;
  h.window->RefreshFromEngine();
  QCOMPARE(colour("Panel2"), QColor(0, 0, 0));
}

void MainWindowTest::enterPressesTheExitButton() {
  Harness h;
  TForm1& w = *h.window;
  // Counts the window's Closed signal, which tells a real close from a window that is merely
  // hidden.
  QSignalSpy closed(&w, &TForm1::Closed);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Enter on a focused command button presses that button, not the exit.
  auto* button4 = h.Find<QPushButton>("Button4");
  button4->setFocus();
  // Button4 opens the file chooser. The harness has no script for it and cancels it, so nothing is
  // loaded and the window stays.
  QTest::keyClick(button4, Qt::Key_Return);
  QCOMPARE(closed.count(), 0);
  QVERIFY(w.isVisible());
  // Anywhere else Enter presses the exit button.
  auto* combo = h.Find<QComboBox>("ComboBox4");
  combo->setFocus();
  // The combo box does not use Enter itself, so the key reaches the window and presses its default
  // button, BitBtn1.
  QTest::keyClick(combo, Qt::Key_Return);
  QCOMPARE(closed.count(), 1);
  QVERIFY(!w.isVisible());
}

// The state every receive-control rule leaves behind when neither sweeping
// nor under automatic control: every picture button usable, nothing down.
static void RequireIdleState(Harness& h) {
  const ReceiverState& s = h.Engine().State;
  QCOMPARE(s.Sweeping, 0);
  QCOMPARE(s.Busy, 0);
  // SpeedButton3 is not in this list, because it is disabled unless automatic control is on.
  for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8",
                           "Button10", "Button11"}) {
    QVERIFY2(h.Find<QPushButton>(name)->isEnabled(), name);
  }
  QVERIFY(!h.Find<QPushButton>("Button2")->isChecked());
}

void MainWindowTest::sweepClickDuringAClearDoesNothing() {
  Harness h;
  h.ShowWithProgress();
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
  ReceptionEngine& e = h.Engine();
  // With an empty display the clear would ask nothing; a column above 0 makes it ask its question.
  test::Set(e.State.SweepColumn, 120);  // a picture is shown
  auto* button2 = h.Find<QPushButton>("Button2");

  // The click arrives while the clear lets events through.
  bool clicked = false, enabledThen = true;
  // A zero timer fires as soon as events are processed. The clear processes events while it works,
  // so the click falls in the middle of it.
  QTimer::singleShot(0, [&] {
    clicked = true;
    enabledThen = button2->isEnabled();
    // Qt ignores a mouse click on a disabled button. Sending clicked() by hand gets round that and
    // shows that the handler itself refuses to start a sweep.
    QTest::mouseClick(button2, Qt::LeftButton);
    emit button2->clicked(true);  // even a click that reaches the handler
  });
  QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);

  QVERIFY(clicked);
  QVERIFY(!enabledThen);
  QCOMPARE(h.messages.questions.size(), 1);  // only the clear asked
  QCOMPARE(e.State.SweepColumn, 0);
  RequireIdleState(h);
}

void MainWindowTest::clearClickDuringAutomaticSaveDoesNothing() {
  Harness h;
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  h.ShowWithProgress();
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
  ReceptionEngine& e = h.Engine();
  // The automatic save writes into this folder, which is deleted with the test.
  e.AutoSave.WorkFolder = folder.path().toStdString();
  int saved = 0;
  e.AutoSave.OnSaved = [&](const SavedPicture&) { ++saved; };

  // Armed automatic control and saving, a picture being swept.
  QTest::mouseClick(h.Find<QPushButton>("Button3"), Qt::LeftButton);
  // Armed through the engine, because a click would ask the automatic save dialog, which the
  // harness answers with false, and the button would spring back up.
  e.Controls.Press(Button::SpeedButton3, true, true);
  e.Controls.AutomaticStart();
  // A column above 0 stands for a picture that is partly received, so the stop has something to
  // save and clear.
  test::Set(e.State.SweepColumn, 200);
  // The calls above went past the window, so its buttons are brought up to date by hand.
  h.window->RefreshFromEngine();
  QCOMPARE(e.State.AutoSaveArmed, 1);

  auto* button1 = h.Find<QPushButton>("Button1");
  bool clicked = false, enabledThen = true;
  // The hook runs inside a processing pass, so the stop below happens in the middle of one.
  h.duringPass = [&] {
    if (clicked) return;
    // The timer is set before the stop and fires when the save or the clear lets events through.
    // It tries both an ordinary click and a clicked() signal that ignores the disabled button.
    QTimer::singleShot(0, [&] {
      clicked = true;
      enabledThen = button1->isEnabled();
      QTest::mouseClick(button1, Qt::LeftButton);
      emit button1->clicked(false);
    });
    e.Controls.AutomaticStop();  // the stop tone: saves, then clears for the next picture
  };
  // A single buffer is enough: its pass calls the hook.
  h.probe.DeliverBuffers(1);
  QCoreApplication::processEvents();

  QVERIFY(clicked);
  QVERIFY(!enabledThen);
  // A clear by hand would have asked first, so no question means that the click did not start one.
  QVERIFY(h.messages.questions.isEmpty());
  QCOMPARE(saved, 1);
  // Ready for the next picture, still under automatic control.
  QCOMPARE(e.State.Sweeping, 0);
  QCOMPARE(e.State.SweepColumn, 0);
  QCOMPARE(e.State.AutoControlArmed, 1);
  QCOMPARE(e.State.AutoSaveArmed, 1);
  // Under automatic control the sweep button stays usable while the picture buttons are locked.
  QVERIFY(h.Find<QPushButton>("Button2")->isEnabled());
  QVERIFY(h.Find<QPushButton>("Button3")->isChecked());
  QVERIFY(h.Find<QPushButton>("SpeedButton3")->isChecked());
  QVERIFY(!button1->isEnabled());  // picture buttons stay locked under automatic control
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"

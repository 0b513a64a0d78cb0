// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with files: a data file named at start-up, saving and
// loading through the real file chooser, exporting through the real dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

#include "app/MainWindowHarness.h"
#include "picture/Palette.h"
#include "support/OwnedAccess.h"

using namespace tarnwell;
using tarnwell::test::Harness;

// Runs a whole main window against real files and checks what reaches the receiver state, the
// picture store, the screen, the disk and the clipboard. Each test builds its own Harness and
// temporary folder. The start-up test hands the window a path, while the other two click its
// buttons and answer the dialogs that open. Those dialogs are modal, so the click returns only
// after they close: the timer that answers them has to be started before the click, and the checks
// after the click see the finished result.
class MainWindowFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void dataFileNamedAtStartIsLoaded_data();
  void dataFileNamedAtStartIsLoaded();
  void saveAndLoadThroughTheFileChooser();
  void exportThroughTheDialogs();
};

void MainWindowFilesTest::dataFileNamedAtStartIsLoaded_data() {
  QTest::addColumn<QByteArray>("content");  // empty: no such file
  QTest::addColumn<QString>("error");
  // The explicit length keeps the zero bytes: 7 characters and 4 bytes make 11, where a plain C
  // string would end after \x02. The test expects colour type 2 and 3 lines from this header,
  // followed by 1500 bytes for each line.
  QByteArray good("OrvFax2\x02\x00\x00\x03", 11);
  good.append(QByteArray(3 * 1500, char(90)));
  QTest::newRow("data file") << good << QString();
  QTest::newRow("missing") << QByteArray() << QStringLiteral("読込ができません");
  QTest::newRow("foreign") << QByteArray("BM not a chart") << QStringLiteral("Orv Fax専用保存データではありません");
}

void MainWindowFilesTest::dataFileNamedAtStartIsLoaded() {
  QFETCH(QByteArray, content);
  QFETCH(QString, error);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("chart.orv"));
  if (!content.isEmpty()) {
    // The file object lives only in this block, so the data is written out and the file closed
    // before the window reads it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  Harness h(true, {}, path.toStdString());
  h.ShowWithProgress();
  // Activation comes through the event loop, so its flag is polled; the wait after it leaves time
  // for what follows the activation.
  QTRY_COMPARE(h.Engine().State.FirstActivationDone, std::uint8_t{1});
  QTest::qWait(50);

  ReceptionEngine& e = h.Engine();
  QVERIFY(h.window->isVisible());
  if (error.isEmpty()) {
    QVERIFY(h.messages.errors.isEmpty());
    QCOMPARE(e.State.PictureLoaded, 1);
    QCOMPARE(e.State.LineCount, 3);
    QCOMPARE(e.Picture.ColourType, 2);
    // Row 2 is the last of the three lines, so this value shows that the data was read to its last
    // line.
    QCOMPARE(e.Picture.Store.Row(2)[700], std::uint8_t{90});
    // Column 0 on screen holds the three loaded lines.
    const QImage shot = h.Find("Image1")->grab().toImage();
    const Rgb c = PaletteColor(90, 2, false);
    QCOMPARE(shot.pixelColor(0, 250), QColor(c.r, c.g, c.b));
    QVERIFY(h.Find<QPushButton>("SpeedButton3")->isEnabled());
  } else {
    QCOMPARE(h.messages.errors, QStringList{error});
    QCOMPARE(e.State.PictureLoaded, 0);
    QCOMPARE(h.Find("Image1")->grab().toImage().pixelColor(0, 250), QColor(Qt::black));
  }
  // A failed load has to release the window just as a successful one does.
  QCOMPARE(e.State.Busy, 0);
  QVERIFY(h.Find<QPushButton>("Button4")->isEnabled());
}

// Types `name` into the open file chooser and presses Enter, as soon as the
// chooser is up.
static void AnswerChooser(const QString& name, QString* caption) {
  // The timer fires in the event loop of the modal chooser, while the click that opened it is
  // still waiting. It writes through `caption`, which therefore has to live until then.
  QTimer::singleShot(50, [name, caption] {
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    *caption = dialog->windowTitle();
    auto* edit1 = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QVERIFY(edit1 != nullptr);
    // The keys below go straight to the field; this check shows that an operator could type
    // without clicking into it first.
    QVERIFY(edit1->hasFocus());
    QTest::keyClicks(edit1, name);
    QTest::keyClick(edit1, Qt::Key_Return);
  });
}

void MainWindowFilesTest::saveAndLoadThroughTheFileChooser() {
  // The flag is read only in the Harness constructor and is put back at once, so later harnesses
  // get the fake chooser again.
  Harness::realChooser = true;
  Harness h;
  Harness::realChooser = false;
  QTemporaryDir folder;
  h.ShowWithProgress();
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
  ReceptionEngine& e = h.Engine();
  e.AutoSave.WorkFolder = folder.path().toStdString();
  // The value wraps at 256: row 100, column 70 gives 300 + 10 = 310, stored as 54. Neighbouring
  // rows differ, so lines loaded into the wrong place would show.
  for (int r = 0; r < 900; ++r)
    for (int k = 0; k < 1500; ++k) e.Picture.Store.Row(r)[k] = static_cast<std::uint8_t>(r * 3 + k / 7);
  test::Set(e.State.LineCount, 900);
  test::Set(e.State.SweepColumn, 300);
  e.Picture.ColourType = 3;
  // A copy of the whole store, not just of the 900 lines, so the rows after them are compared too.
  const std::vector<std::uint8_t> received(e.Picture.Store.Data(), e.Picture.Store.Data() + 2280 * 1500);

  QString caption;
  AnswerChooser(QStringLiteral("chart"), &caption);
  QTest::mouseClick(h.Find<QPushButton>("Button5"), Qt::LeftButton);
  // The timer fills `caption`, so this also proves that the chooser came up.
  QCOMPARE(caption, QStringLiteral("ファイル保存"));
  QVERIFY(QFile::exists(folder.filePath(QStringLiteral("chart.orv"))));  // extension added
  QVERIFY(h.messages.errors.isEmpty());

  // Another picture in between, then the saved one back.
  QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
  // With the count at 0, the 900 expected below can only come from the file.
  QCOMPARE(e.State.LineCount, 0);
  AnswerChooser(QStringLiteral("chart.orv"), &caption);
  QTest::mouseClick(h.Find<QPushButton>("Button4"), Qt::LeftButton);
  QCOMPARE(caption, QStringLiteral("ファイル読込"));
  QVERIFY(h.messages.errors.isEmpty());
  QVERIFY(std::equal(received.begin(), received.end(), e.Picture.Store.Data()));
  QCOMPARE(e.State.LineCount, 900);
  QCOMPARE(e.State.PictureLoaded, 1);
  QCOMPARE(e.Picture.ColourType, 3);
  // The display shows the loaded lines in the file's colours, level 0 after them.
  const QImage shot = h.Find("Image1")->grab().toImage();
  const Rgb first = e.Picture.DisplayBitmap.Pixel(10, 10);
  QCOMPARE(shot.pixelColor(10, 10), QColor(first.r, first.g, first.b));
  // Screen and bitmap would also agree if both were empty, so the pixel must differ from level 0.
  QVERIFY(first != PaletteColor(0, 3, false));
  const Rgb empty = PaletteColor(0, 3, false);
  QCOMPARE(shot.pixelColor(700, 10), QColor(empty.r, empty.g, empty.b));
  QVERIFY(h.Find<QPushButton>("SpeedButton3")->isEnabled());
}

// Answers the export options dialog: picks `size` (its radio button name) and
// the clipboard box, then OK; the file chooser, when it follows, gets the
// filter entry and the name.
static void AnswerExport(const char* sizeButton, bool clipboard, int filter, const QString& name) {
  QTimer::singleShot(50, [=] {
    QWidget* form6 = QApplication::activeModalWidget();
    QVERIFY(form6 != nullptr);
    QCOMPARE(form6->windowTitle(), QStringLiteral("ビットマップ種類選択"));
    form6->findChild<QRadioButton*>(QString::fromLatin1(sizeButton))->click();
    auto* box = form6->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    // The box may stand either way when the dialog opens, so it is clicked only if it has to
    // change.
    if (box->isChecked() != clipboard) box->click();
    if (!clipboard) {
      // Started before OK is pressed, because the chooser opens while the test's own click is
      // still waiting and only a running timer can reach it.
      QTimer::singleShot(100, [=] {
        QWidget* chooser = QApplication::activeModalWidget();
        QVERIFY(chooser != nullptr && chooser != form6);
        auto* filters = chooser->findChild<QComboBox*>(QStringLiteral("FilterComboBox1"));
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the user, so
        // the signal is sent by hand.
        filters->setCurrentIndex(filter);
        emit filters->activated(filter);  // as the operator's pick
        auto* edit1 = chooser->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QTest::keyClicks(edit1, name);
        QTest::keyClick(edit1, Qt::Key_Return);
      });
    }
    form6->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  });
}

void MainWindowFilesTest::exportThroughTheDialogs() {
  Harness::realChooser = true;
  Harness h;
  Harness::realChooser = false;
  QTemporaryDir folder;
  h.ShowWithProgress();
  QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
  ReceptionEngine& e = h.Engine();
  e.AutoSave.WorkFolder = folder.path().toStdString();
  for (int r = 0; r < 900; ++r) std::memset(e.Picture.Store.Row(r), r < 450 ? 30 : 220, 1500);
  test::Set(e.State.LineCount, 900);
  test::Set(e.State.PictureLoaded, 1);

  // 1140 x 750 kind as JPEG: 900 lines give 450 columns.
  AnswerExport("RadioButton5", false, 1, QStringLiteral("chart"));
  QTest::mouseClick(h.Find<QPushButton>("Button6"), Qt::LeftButton);
  const QString path = folder.filePath(QStringLiteral("chart.jpg"));
  QVERIFY2(QFile::exists(path), qPrintable(h.messages.errors.join(';')));
  const QImage jpeg(path);
  QCOMPARE(jpeg.size(), QSize(450, 750));
  QVERIFY(qGray(jpeg.pixel(10, 300)) < 60);
  QVERIFY(qGray(jpeg.pixel(440, 300)) > 190);
  QCOMPARE(e.State.Busy, 0);
  QVERIFY(h.Find<QPushButton>("Button6")->isEnabled());

  // The display image as shown, to the clipboard.
  AnswerExport("RadioButton3", true, 0, QString());
  // With the clipboard box ticked no chooser follows, so the filter and name given above go
  // unused.
  QTest::mouseClick(h.Find<QPushButton>("Button6"), Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(760, 500));
  QVERIFY(h.messages.errors.isEmpty());
}

QTEST_MAIN(MainWindowFilesTest)
#include "MainWindowFilesTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The picture export dialog on the offscreen platform: what it shows, that
// clicks move the pending choice and OK alone writes the fields, and that the
// clipboard receives the picture.
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "storage/ExportDialog.h"

namespace tarnwell {

// Drives TForm6 with simulated mouse clicks and compares its widgets, its pending state and the
// ExportChoice it was made from. Prepare and show leave control with the test, which then clicks
// directly. Choose returns only when the dialog is done, so its clicks are queued on a zero timer
// beforehand and run while it waits. The clipboard test needs no dialog: it puts a small bitmap on
// the clipboard and reads it back as a QImage.
class ExportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs each private slot as a test, so helpers belong outside this section. Each slot
  // makes its own objects and does not depend on another having run.
  void startsFromTheFieldsWithOrientationOff();
  void okWritesThePendingChoice();
  void cancelAndTitleBarCloseKeepTheFieldsButNotTheDialogsChoice();
  void uprightViewPreselectsVertical();
  void clipboardHoldsThePicture();

 private:
  // Looks a widget up by object name and type. A missing one ends the run through qFatal, so
  // callers can use the pointer unchecked; renaming a widget in the dialog therefore breaks these
  // tests.
  template <typename T>
  static T* Child(TForm6& d, const char* name) {
    T* w = d.findChild<T*>(name);
    if (w == nullptr) qFatal("no child %s", name);
    return w;
  }
};

void ExportDialogTest::startsFromTheFieldsWithOrientationOff() {
  ExportChoice fields;
  TForm6 dialog(fields);
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QString("ビットマップ種類選択"));
  QCOMPARE(Child<QGroupBox>(dialog, "GroupBox1")->title(), QString("画像方向"));
  QCOMPARE(Child<QGroupBox>(dialog, "GroupBox2")->title(), QString("画像種類"));
  const char* names[] = {"RadioButton1", "RadioButton2", "RadioButton3",
                         "RadioButton4", "RadioButton5", "RadioButton6"};
  // Same order as the names above: two orientations, then the four sizes. The size buttons 3 to 6
  // stand for ExportSize 0 to 3.
  const char* texts[] = {"横", "縦", "現在の表示画像", "760x500 Pixel", "1140x750 Pixel", "2280x1500 Pixel"};
  for (int i = 0; i < 6; ++i) QCOMPARE(Child<QRadioButton>(dialog, names[i])->text(), QString(texts[i]));
  QCOMPARE(Child<QCheckBox>(dialog, "CheckBox1")->text(), QString("クリップボードへ出力"));
  QCOMPARE(Child<QPushButton>(dialog, "Button1")->text(), QString("OK"));
  QCOMPARE(Child<QPushButton>(dialog, "Button2")->text(), QString("キャンセル"));

  QVERIFY(Child<QRadioButton>(dialog, "RadioButton1")->isChecked());
  QVERIFY(Child<QRadioButton>(dialog, "RadioButton3")->isChecked());
  QVERIFY(!Child<QCheckBox>(dialog, "CheckBox1")->isChecked());
  // Size 0 is the picture as displayed, for which no orientation can be chosen, so the group
  // starts disabled.
  QVERIFY(!Child<QGroupBox>(dialog, "GroupBox1")->isEnabled());
  QVERIFY(!Child<QRadioButton>(dialog, "RadioButton2")->isEnabled());
  QVERIFY(dialog.width() >= 290 && dialog.height() >= 103);

  // A dialog made from other fields shows them.
  ExportChoice other{true, true, 2};
  TForm6 second(other);
  QVERIFY(Child<QRadioButton>(second, "RadioButton5")->isChecked());
  QVERIFY(Child<QRadioButton>(second, "RadioButton2")->isChecked());
  QVERIFY(Child<QCheckBox>(second, "CheckBox1")->isChecked());
  QVERIFY(Child<QGroupBox>(second, "GroupBox1")->isEnabled());
}

void ExportDialogTest::okWritesThePendingChoice() {
  ExportChoice fields;
  TForm6 dialog(fields);
  dialog.Prepare(false);
  dialog.show();
  // The size has to be clicked first. While size 0 is selected the orientation buttons are
  // disabled and would ignore the click.
  QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton6"), Qt::LeftButton);
  QVERIFY(Child<QGroupBox>(dialog, "GroupBox1")->isEnabled());
  QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton2"), Qt::LeftButton);
  // On its box: the check box is wider than its text.
  QCheckBox* check = Child<QCheckBox>(dialog, "CheckBox1");
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
  QCOMPARE(fields.ExportSize, 0);  // nothing written before OK
  QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  QVERIFY(dialog.State().Accepted);
  QCOMPARE(fields.ExportSize, 3);
  QVERIFY(fields.ExportVertical);
  QVERIFY(fields.ExportToClipboard);
  QVERIFY(!dialog.isVisible());

  // Back to the display image: the orientation group goes off again.
  dialog.Prepare(false);
  dialog.show();
  QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton3"), Qt::LeftButton);
  QVERIFY(!Child<QGroupBox>(dialog, "GroupBox1")->isEnabled());
}

void ExportDialogTest::cancelAndTitleBarCloseKeepTheFieldsButNotTheDialogsChoice() {
  ExportChoice fields;
  TForm6 dialog(fields);
  // Fires once Choose is running its event loop; a click made before the call would reach a dialog
  // that is not yet shown.
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton4"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
  });
  QVERIFY(!dialog.Choose(false));
  QCOMPARE(fields.ExportSize, 0);
  // The dialog keeps its own choice for the next use.
  QVERIFY(Child<QRadioButton>(dialog, "RadioButton4")->isChecked());
  // Cancel leaves the two apart: the dialog holds size 1 while the field is still 0.
  QCOMPARE(dialog.State().Pending.ExportSize, 1);

  // Accept once, then close by the title bar: not accepted, fields as they were.
  QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton); });
  QVERIFY(dialog.Choose(false));
  // No size was clicked this time. The 1 is the choice kept from the cancelled use, which OK now
  // writes.
  QCOMPARE(fields.ExportSize, 1);
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton5"), Qt::LeftButton);
    dialog.close();
  });
  // The earlier OK must not count for this use: acceptance has to be reset on each opening, or
  // closing by the title bar would return true.
  QVERIFY(!dialog.Choose(false));
  QCOMPARE(fields.ExportSize, 1);
}

void ExportDialogTest::uprightViewPreselectsVertical() {
  // Size 2, so that the orientation group is enabled and its value matters.
  ExportChoice fields{false, false, 2};
  TForm6 dialog(fields);
  QTimer::singleShot(0, &dialog, [&] {
    QVERIFY(Child<QRadioButton>(dialog, "RadioButton2")->isChecked());
    QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  });
  QVERIFY(dialog.Choose(true));
  QVERIFY(fields.ExportVertical);
  QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton); });
  // The orientation is set anew from the argument on each use, unlike the size: the vertical
  // choice just accepted gives way to horizontal without a click.
  QVERIFY(dialog.Choose(false));
  QVERIFY(!fields.ExportVertical);
}

void ExportDialogTest::clipboardHoldsThePicture() {
  Bitmap24 b(3, 2);
  b.Fill(Rgb{0, 0, 0});
  // Pixel x = 2 of the second row, three bytes per pixel. As the last pixel in both directions it
  // would turn up elsewhere if the picture were flipped. Three pixels make 9 bytes, not a multiple
  // of four, so a mistake about row padding would show too.
  std::uint8_t* p = b.Row(1) + 3 * 2;
  p[0] = 30;  // blue
  p[1] = 20;
  p[2] = 10;  // red
  PutPictureOnClipboard(b);
  const QImage image = QGuiApplication::clipboard()->image();
  QCOMPARE(image.size(), QSize(3, 2));
  QCOMPARE(image.pixelColor(2, 1), QColor(10, 20, 30));
  QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
}

}  // namespace tarnwell

// Defines main, with the application object that widgets need, and so has to stand outside the
// namespace.
QTEST_MAIN(tarnwell::ExportDialogTest)
#include "ExportDialogTest.moc"

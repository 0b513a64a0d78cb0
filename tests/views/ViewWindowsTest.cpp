// SPDX-License-Identifier: GPL-3.0-or-later
// The view windows on the offscreen platform: TForm5 with real clicks on its
// controls, Button10 through the modal dialog, and real mouse presses and
// releases on a display image connected to the view controller.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "app/ReceptionEngine.h"
#include "windowing/BitmapView.h"
#include "picture/Palette.h"
#include "views/ColourDialog.h"
#include "views/DisplayMouse.h"
#include "views/ViewControls.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

// Drives the colour dialog and the display image with real Qt mouse events and checks what reaches
// the picture settings. Each test builds its own receiver, whose store holds the simple pattern n
// + k, so no state passes from one test to the next. The dialog works on pending values in the
// controller's Colour member, and these become the picture's settings when Button1 accepts them.
// The zoom test sends presses and releases through a connected image instead of calling the
// handlers.
struct Receiver {
  Receiver() {
    for (int n = 0; n < kStoreRows; ++n)
      for (int k = 0; k < kStoreColumns; ++k) engine->Picture.Store.Row(n)[k] = static_cast<std::uint8_t>(n + k);
    test::Set(engine->State.LineCount, 2279);
    test::Set(engine->State.SweepColumn, 759);
  }
  std::unique_ptr<ReceptionEngine> engine = std::make_unique<ReceptionEngine>();
  // Has to stay below engine: members are initialised in the order of declaration, and this one
  // takes its arguments from the engine.
  ViewControls views{engine->State, engine->Picture, engine->Controls, engine->Window};
};

template <typename T>
T* Child(QWidget& w, const char* name) {
  // A missing or renamed control ends the whole run through qFatal, so callers can use the pointer
  // without a check.
  T* child = w.findChild<T*>(name);
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

}  // namespace

class ViewWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs the private slots as tests, in the order they are declared.
  void dialogShowsItsControls();
  void radioAndInvertRedrawTheStrip();
  void cancelAndFrameCloseLeaveTheSettings();
  void button10AppliesTheChoiceThroughTheDialog();
  void mouseZoomsAndPans();
};

void ViewWindowsTest::dialogShowsItsControls() {
  Receiver r;
  // Set before the dialog is built, so that the checked radio button below must come from the
  // picture's setting.
  r.engine->Picture.ColourType = ColorTemperature;
  TForm5 dialog(r.views.Colour);
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QString("色処理の設定"));
  QCOMPARE(dialog.size(), QSize(280, 111));
  QCOMPARE(Child<QLabel>(dialog, "Label1")->text(), QString("サンプル"));
  QCOMPARE(Child<QLabel>(dialog, "Label2")->text(), QString("強"));
  QCOMPARE(Child<QLabel>(dialog, "Label3")->text(), QString("弱"));
  QCOMPARE(Child<QRadioButton>(dialog, "RadioButton1")->text(), QString("モノトーン"));
  QCOMPARE(Child<QRadioButton>(dialog, "RadioButton3")->text(), QString("ブルーレイ"));
  QCOMPARE(Child<QCheckBox>(dialog, "CheckBox1")->text(), QString("反転"));
  QCOMPARE(Child<QPushButton>(dialog, "Button2")->text(), QString("キャンセル"));
  QVERIFY(Child<QPushButton>(dialog, "Button1")->isDefault());
  QCOMPARE(Child<BitmapView>(dialog, "Image1")->size(), QSize(23, 79));
  // A loaded colour type 3 shows as "色温度".
  QVERIFY(Child<QRadioButton>(dialog, "RadioButton2")->isChecked());
  // The strip runs from level 255 at the top down to the low levels.
  QCOMPARE(dialog.Strip().Pixel(0, 0), PaletteColor(255, ColorTemperature, false));
}

void ViewWindowsTest::radioAndInvertRedrawTheStrip() {
  Receiver r;
  TForm5 dialog(r.views.Colour);
  dialog.show();
  QVERIFY(Child<QRadioButton>(dialog, "RadioButton1")->isChecked());
  // The click goes near the left edge, onto the button's own mark. The default is the middle of
  // the widget, which can lie beyond the text, where a radio button or check box does not react.
  QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton3"), Qt::LeftButton, {}, QPoint(5, 8));
  QCOMPARE(r.views.Colour.PendingType, BlueRay);
  QCOMPARE(dialog.Strip().Pixel(10, 78), PaletteColor(3, BlueRay, false));
  QTest::mouseClick(Child<QCheckBox>(dialog, "CheckBox1"), Qt::LeftButton, {}, QPoint(5, 8));
  QVERIFY(r.views.Colour.PendingInvert);
  // Inverting mirrors the level itself: the top changes from 255 to 0 and the bottom row from 3 to
  // 255 - 3 = 252. The palette is therefore asked with false here.
  QCOMPARE(dialog.Strip().Pixel(10, 0), PaletteColor(0, BlueRay, false));
  QCOMPARE(dialog.Strip().Pixel(10, 78), PaletteColor(252, BlueRay, false));
  QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  QVERIFY(r.views.Colour.Accepted);
  // Up to this click only the pending values had changed.
  QCOMPARE(r.engine->Picture.ColourType, BlueRay);
  QVERIFY(r.engine->Picture.ColourInvert);
  QVERIFY(!dialog.isVisible());
}

void ViewWindowsTest::cancelAndFrameCloseLeaveTheSettings() {
  Receiver r;
  TForm5 dialog(r.views.Colour);
  // One dialog serves both rounds, first left with Button2 and then by closing its frame, so the
  // second round also covers a window shown again.
  for (bool byFrame : {false, true}) {
    dialog.show();
    QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton2"), Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(Child<QCheckBox>(dialog, "CheckBox1"), Qt::LeftButton, {}, QPoint(5, 8));
    if (byFrame) dialog.close(); else QTest::mouseClick(Child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
    QVERIFY(!r.views.Colour.Accepted);
    QCOMPARE(r.engine->Picture.ColourType, Monotone);
    QVERIFY(!r.engine->Picture.ColourInvert);
  }
}

void ViewWindowsTest::button10AppliesTheChoiceThroughTheDialog() {
  Receiver r;
  TForm5 dialog(r.views.Colour);
  r.views.ShowColourDialog = [&dialog] { dialog.exec(); };
  // Must be queued before Button10Click: exec() blocks there, and its event loop runs this
  // function, whose click on Button1 ends the dialog.
  QTimer::singleShot(0, &dialog, [&dialog] {
    QTest::mouseClick(Child<QRadioButton>(dialog, "RadioButton2"), Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  });
  r.views.Button10Click();
  QCOMPARE(r.engine->Picture.ColourType, ColorTemperature);
  // Level 0, pixel (0, 499): lines 0..2, levels 0..2 (values 0..4, mean 2).
  QCOMPARE(r.engine->Picture.DisplayBitmap.Pixel(0, 499), PaletteColor(2, ColorTemperature, false));
  QCOMPARE(r.engine->State.Busy, std::uint8_t{0});
}

void ViewWindowsTest::mouseZoomsAndPans() {
  Receiver r;
  BitmapView image1;
  // The same size as the display bitmap, so that mouse positions in the widget are bitmap pixels.
  image1.setFixedSize(760, 500);
  image1.SetBitmap(&r.engine->Picture.DisplayBitmap);
  int mirrored = 0;
  ConnectDisplayMouse(image1, r.views, [&mirrored] { ++mirrored; });
  image1.show();
  QVERIFY(QTest::qWaitForWindowExposed(&image1));

  QTest::mousePress(&image1, Qt::LeftButton, {}, QPoint(507, 250));
  QTest::mouseRelease(&image1, Qt::LeftButton, {}, QPoint(507, 250));
  QCOMPARE(r.engine->Picture.ZoomLevel, 1);
  // trunc(507 * 1.5) - 380 = 380, the largest origin at level 1, where the picture is 1140 wide
  // and the window 760.
  QCOMPARE(r.engine->Picture.ViewOriginX, 380);
  // A press and its release together run the callback once.
  QCOMPARE(mirrored, 1);

  // A drag released outside the image, to the right and below.
  QTest::mousePress(&image1, Qt::LeftButton, {}, QPoint(700, 400));
  // Qt keeps sending mouse events to the widget that took the press, so positions beyond its 760
  // by 500 pixels can arrive.
  QTest::mouseRelease(&image1, Qt::LeftButton, {}, QPoint(900, 650));
  QCOMPARE(r.views.ZoomCentreX, 506 - 133);  // trunc(-200 * 0.6666666)
  QCOMPARE(r.views.ZoomCentreY, 166);        // 250 + trunc(-250 * 0.6666666), clamped
  QCOMPARE(r.engine->Picture.ViewOriginX, 179);  // trunc(373 * 1.5) - 380

  QTest::mousePress(&image1, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&image1, Qt::RightButton, {}, QPoint(10, 10));
  QCOMPARE(r.engine->Picture.ZoomLevel, 0);
  QVERIFY(r.engine->Controls[Button::Button2].Enabled);
}

}  // namespace tarnwell

// Supplies main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tarnwell::ViewWindowsTest)
#include "ViewWindowsTest.moc"

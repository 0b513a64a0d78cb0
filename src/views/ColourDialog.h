// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm5, "色処理の設定": the palette and inversion choice with a sample
// strip, over the engine's ColourChoice. Shown modally by Button10; OK writes
// the choice into the picture's colour settings, cancel and the frame's close
// leave them. GUI thread only; sizes in pixels.

#include <QDialog>

#include "picture/Bitmap24.h"

class QCheckBox;
class QRadioButton;

namespace tarnwell {

class BitmapView;
class ColourChoice;

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  // `displayImage` (the main window's Image1) is what the dialog centres on
  // when shown; without it the dialog centres on its parent.
  TForm5(ColourChoice& choice, QWidget* parent = nullptr, QWidget* displayImage = nullptr);

  void FormShow();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void CheckBox1Click();
  void Button1Click();
  void Button2Click();

  const Bitmap24& Strip() const { return strip_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void DrawStrip();

  ColourChoice& choice_;
  QWidget* displayImage_;
  Bitmap24 strip_{23, 79};
  BitmapView* Image1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
};

}  // namespace tarnwell

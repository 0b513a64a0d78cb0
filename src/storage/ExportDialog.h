// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm6, "ビットマップ種類選択": the picture kind and orientation of an
// export, and whether it goes to the clipboard. The rules live in
// ExportDialogState; this window shows them and turns clicks into them.
// Created once at program start, so its choices persist. GUI thread only.

#include <QDialog>

#include "storage/ImageExport.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tarnwell {

class TForm6 : public QDialog {
  Q_OBJECT

 public:
  // `fields` are the main window's export fields, read once now and written
  // on OK. `displayImage` (Image1) is what the dialog centres on.
  TForm6(ExportChoice& fields, QWidget* parent = nullptr, QWidget* displayImage = nullptr);

  // Button6's first step: preselect the orientation of the view shown, show
  // the dialog modally, and tell whether it was closed with OK.
  bool Choose(bool uprightView);
  // The preselection alone, for callers that show the dialog themselves.
  void Prepare(bool uprightView);

  const ExportDialogState& State() const { return state_; }

  void RadioButton1Click();
  void RadioButton2Click();
  void SizeClick(std::int32_t size);
  void CheckBox1Click();
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void ShowOrientationGroup();

  ExportChoice& fields_;
  ExportDialogState state_;
  QWidget* displayImage_;
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QRadioButton* RadioButton4 = nullptr;
  QRadioButton* RadioButton5 = nullptr;
  QRadioButton* RadioButton6 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

// Puts a picture on the clipboard as an image, replacing what was there.
void PutPictureOnClipboard(const Bitmap24& bitmap);

}  // namespace tarnwell

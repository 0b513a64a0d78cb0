// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm4, "詳細設定": edits the six sync and tone values of the reception
// settings and the robust reception switch in place, each change written at
// once (no OK or Cancel), and shows the program's version. GUI thread only; values are the settings' own units.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace tarnwell {

struct ReceptionSettings;
class UpDown;

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  // `displayImage` (the main window's Image1) is what the dialog centres on
  // when shown; without it the dialog centres on its parent.
  TForm4(ReceptionSettings& settings, QWidget* parent = nullptr, QWidget* displayImage = nullptr);

  void FormShow();
  void ComboBox1Change(int index);
  void UpDown1Click();
  void UpDown4Click();
  void UpDown5Click();
  void UpDown2Click();
  void UpDown3Click();
  void CheckBox1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildSyncGroup();
  void BuildInfoGroup();

  ReceptionSettings& settings_;
  QWidget* displayImage_;
  QComboBox* ComboBox1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // robust reception
  UpDown* UpDown1 = nullptr;
  UpDown* UpDown2 = nullptr;
  UpDown* UpDown3 = nullptr;
  UpDown* UpDown4 = nullptr;
  UpDown* UpDown5 = nullptr;
  QLabel* Panel1 = nullptr;
  QLabel* Panel2 = nullptr;
  QLabel* Panel3 = nullptr;
  QLabel* Panel4 = nullptr;
  QLabel* Panel5 = nullptr;
};

}  // namespace tarnwell

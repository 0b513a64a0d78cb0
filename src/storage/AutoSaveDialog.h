// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm8, "自動保存の設定": where automatic saving writes, which kind of file,
// the picture size and whether the sweep restarts at the right edge. It
// shows an AutoSaveSettings state and passes the operator's choices to it;
// only OK changes the live settings. GUI thread only.

#include <QDialog>

#include <cstdint>

#include "storage/AutoSaveSettings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tarnwell {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class FolderListLink;

class TForm8 : public QDialog {
  Q_OBJECT

 public:
  // `options` and `restartSweepAtEnd` are the live auto-save options and
  // reception setting; `displayImage` (the main window's Image1) is what the
  // dialog centres on.
  TForm8(AutoSaveOptions& options, bool& restartSweepAtEnd, QWidget* parent = nullptr,
         QWidget* displayImage = nullptr);

  // Shows the dialog modally; true when it was closed by OK (AutoSaveAccepted).
  bool Run();

  // FormShow and FormActivate without the modal loop (Run calls it; tests
  // show the dialog themselves after it).
  void Prepare();
  AutoSaveSettings& Settings() { return settings_; }
  std::uint8_t AutoSaveAccepted() const { return settings_.AutoSaveAccepted; }

  void FilterComboBox1Change();
  void Button3Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowState();
  void PlaceOverPicture();

  AutoSaveSettings settings_;
  QWidget* displayImage_;
  QLabel* Label2 = nullptr;
  DriveComboBox* DriveComboBox1 = nullptr;
  DirectoryListBox* DirectoryListBox1 = nullptr;
  FileListBox* FileListBox1 = nullptr;
  FilterComboBox* FilterComboBox1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button2 = nullptr;
  FolderListLink* link_ = nullptr;
};

}  // namespace tarnwell

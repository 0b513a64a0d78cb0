// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm3, the program's own file chooser: a drive, folder and file list, the
// filter list, the name field and OK / Cancel. It shows the FileChooser state
// and passes the operator's actions to it; the rules live there. Run() is the
// chooser seam the storage code calls. GUI thread only.

#include <QDialog>

#include <string>

#include "storage/ChooserSeam.h"
#include "storage/FileChooser.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwell {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class FolderListLink;

class TForm3 : public QDialog, public ChooserSeam {
  Q_OBJECT

 public:
  // `workFolder` is the folder shared with auto save; `displayImage` (the
  // main window's Image1) is what the dialog centres on.
  TForm3(std::string& workFolder, Messages& messages, QWidget* parent = nullptr, QWidget* displayImage = nullptr);

  // Prepares for the request, shows the dialog modally and fills in the answer.
  bool Run(FileChooserRequest& request) override;

  // FormActivate without the modal loop (Run calls it; tests show the dialog
  // themselves after it).
  void Prepare(const FileChooserRequest& request);
  const FileChooserRequest& Result() const { return chooser_.Result(); }
  FileChooser& Chooser() { return chooser_; }

  void FormShow();
  void FileListBox1Click(int row);
  void FileListBox1DblClick(int row);
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowState();

  FileChooser chooser_;
  QWidget* displayImage_;
  DriveComboBox* DriveComboBox1 = nullptr;
  DirectoryListBox* DirectoryListBox1 = nullptr;
  FileListBox* FileListBox1 = nullptr;
  FilterComboBox* FilterComboBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  FolderListLink* link_ = nullptr;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive, folder, file and filter lists of the file dialogs as Qt widgets,
// and the link that keeps them showing one FolderLists state. The state and
// its rules live in FolderLists; these only display it and pass choices in.
// GUI thread only.

#include <QComboBox>
#include <QListWidget>
#include <QObject>
#include <QString>

#include <vector>

namespace tarnwell {

class FolderLists;

// The places a user picks a folder tree from: "/", the home folder and the
// mounted volumes.
struct DriveEntry {
  QString Name;
  QString Root;
};
std::vector<DriveEntry> ReadDrives();

// The entry among `drives` whose root holds `folder` most closely; -1 for none.
int DriveFor(const std::vector<DriveEntry>& drives, const QString& folder);

class DriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveComboBox(QWidget* parent = nullptr);
  void Refresh();                        // re-reads the drives
  void ShowFolder(const QString& folder);  // selects the drive holding it
  const std::vector<DriveEntry>& Drives() const { return drives_; }

 signals:
  void DriveChosen(const QString& root);

 private:
  std::vector<DriveEntry> drives_;
};

class DirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);
  void Show(const FolderLists& lists);
  // The folder of a row (double click or Enter opens it).
  QString PathAt(int row) const;

 signals:
  void FolderChosen(const QString& path);
};

class FileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent = nullptr);
  void Show(const FolderLists& lists);

 signals:
  void FileClicked(int row);
  void FileDoubleClicked(int row);
};

class FilterComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit FilterComboBox(QWidget* parent = nullptr);
  void Show(const FolderLists& lists);

 signals:
  void FilterChosen(int index);
};

// Links the four lists to one state: a drive, folder or filter choice moves
// the state and every list shows it again. File clicks are left to the
// dialog, which decides what they mean.
class FolderListLink : public QObject {
  Q_OBJECT
 public:
  FolderListLink(FolderLists& lists, DriveComboBox* drives, DirectoryListBox* folders, FileListBox* files,
                 FilterComboBox* filters, QObject* parent = nullptr);
  // Shows the state in every list (after the dialog changed it).
  void Show();

 signals:
  void Changed();  // the folder or the filter moved

 private:
  FolderLists& lists_;
  DriveComboBox* drives_;
  DirectoryListBox* folders_;
  FileListBox* files_;
  FilterComboBox* filters_;
};

}  // namespace tarnwell

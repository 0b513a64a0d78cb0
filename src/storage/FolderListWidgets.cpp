// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FolderListWidgets.h"

#include <QApplication>
#include <QDir>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

#include "storage/FolderLists.h"

namespace tarnwell {

namespace {

// Shows one FolderLists state in four Qt lists and turns the operator's choices into signals.
// FolderListLink joins them: a drive, folder or filter choice changes the state, and then all four
// lists are filled from it again. Filling a list blocks that widget's signals, so a refill is not
// mistaken for a choice. File clicks change nothing here; they are only passed on by row number.
QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// The added "/" keeps /home/ann from holding /home/anna. The root needs its own case, since "/" +
// "/" would match no normal path.
bool Holds(const QString& root, const QString& folder) {
  if (root == "/") return folder.startsWith('/');
  return folder == root || folder.startsWith(root + '/');
}

// Kernel and runtime mounts that no one saves a chart into.
bool IsSystemMount(const QString& root) {
  for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap"}) {
    // /run/media is let through although it lies under /run, because desktop systems mount
    // removable volumes there: /run/media/ann/stick stays, /run/user/1000 is dropped.
    if (Holds(QString::fromLatin1(prefix), root) && !Holds("/run/media", root)) return true;
  }
  return false;
}

}  // namespace

std::vector<DriveEntry> ReadDrives() {
  std::vector<DriveEntry> drives{{QStringLiteral("/"), QStringLiteral("/")}};
  const QString home = QDir::homePath();
  if (home != "/") drives.push_back({home, home});
  std::vector<DriveEntry> volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    // "/" and the home folder are already in the list, so a volume mounted at either would appear
    // twice.
    if (!volume.isValid() || !volume.isReady() || root == "/" || root == home || IsSystemMount(root)) continue;
    const QString name = volume.name().isEmpty() ? root : volume.name() + " (" + root + ")";
    volumes.push_back({name, root});
  }
  // Only the volumes are sorted, which keeps "/" and the home folder at the top.
  std::sort(volumes.begin(), volumes.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.Root < b.Root; });
  drives.insert(drives.end(), volumes.begin(), volumes.end());
  return drives;
}

int DriveFor(const std::vector<DriveEntry>& drives, const QString& folder) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(drives.size()); ++i) {
    const QString& root = drives[static_cast<std::size_t>(i)].Root;
    // The longest root wins: with "/" and "/home/ann", the folder /home/ann/pics gives entry 1 and
    // /etc gives entry 0. On equal length the earlier entry stays.
    if (Holds(root, folder) && (best < 0 || root.size() > drives[static_cast<std::size_t>(best)].Root.size())) best = i;
  }
  return best;
}

// ---- drive list ---------------------------------------------------------------------

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  // activated comes from the operator only, and also when the current entry is picked again, so
  // picking the shown drive leads back to its root.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(drives_.size())) emit DriveChosen(drives_[static_cast<std::size_t>(index)].Root);
  });
}

void DriveComboBox::Refresh() {
  const QSignalBlocker blocker(this);
  drives_ = ReadDrives();
  clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const DriveEntry& drive : drives_) addItem(icon, drive.Name);
}

void DriveComboBox::ShowFolder(const QString& folder) {
  const QSignalBlocker blocker(this);
  // Looks in the drives read by the last Refresh, so that has to run first. An answer of -1 leaves
  // the box with no selection.
  setCurrentIndex(DriveFor(drives_, folder));
}

// ---- folder list --------------------------------------------------------------------

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // Copied out before the signal, because the link refills this list while handling it and that
    // deletes the item.
    const QString path = item->data(Qt::UserRole).toString();
    if (!path.isEmpty()) emit FolderChosen(path);
  });
}

void DirectoryListBox::Show(const FolderLists& lists) {
  const QSignalBlocker blocker(this);
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  int current = -1;
  for (const FolderEntry& entry : lists.Folders()) {
    // Indented by depth, like a folder tree opened down to the shown folder.
    auto* item = new QListWidgetItem(entry.Open ? open : closed, QString(entry.Depth * 2, QChar(' ')) + FromStd(entry.Name), this);
    // The path travels with the row, since the visible text is only an indented name.
    item->setData(Qt::UserRole, FromStd(entry.Path));
    // The chain comes first, root at the top, so the last open row is the shown folder: for
    // /home/ann that is row 2.
    if (entry.Open) current = count() - 1;
  }
  setCurrentRow(current);
  if (current >= 0) scrollToItem(item(current));
}

QString DirectoryListBox::PathAt(int row) const {
  // item gives null for a row out of range, which becomes an empty path.
  const QListWidgetItem* entry = item(row);
  return entry != nullptr ? entry->data(Qt::UserRole).toString() : QString();
}

// ---- file list ----------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  // A row chosen by mouse or keyboard, as the list's own click.
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) emit FileClicked(row);
  });
  // Clicking the row that is already current does not change the row, so it needs this second
  // source. A click on another row emits FileClicked from both, and receivers must bear the
  // repeat.
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit FileClicked(row(item)); });
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { emit FileDoubleClicked(row(item)); });
}

void FileListBox::Show(const FolderLists& lists) {
  // Without the blocker, highlighting the remembered row would emit FileClicked as if the operator
  // had picked it.
  const QSignalBlocker blocker(this);
  clear();
  for (const std::string& name : lists.Files()) addItem(FromStd(name));
  setCurrentRow(lists.SelectedFile());
  if (lists.SelectedFile() < 0) clearSelection();
}

// ---- filter list --------------------------------------------------------------------

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::activated, this, [this](int index) { emit FilterChosen(index); });
}

void FilterComboBox::Show(const FolderLists& lists) {
  const QSignalBlocker blocker(this);
  clear();
  for (const FilterEntry& entry : lists.Filters()) addItem(FromStd(entry.Text));
  setCurrentIndex(lists.FilterIndex());
}

// ---- the link -----------------------------------------------------------------------

FolderListLink::FolderListLink(FolderLists& lists, DriveComboBox* drives, DirectoryListBox* folders,
                               FileListBox* files, FilterComboBox* filters, QObject* parent)
    : QObject(parent), lists_(lists), drives_(drives), folders_(folders), files_(files), filters_(filters) {
  auto moveTo = [this](const QString& path) {
    // The path has to be used before Show: for a drive it refers into the drive list that Refresh
    // replaces. If the folder is gone the state stays put, and Show sets the drive box back to
    // match it.
    lists_.MoveTo(path.toStdString());
    Show();
    emit Changed();
  };
  connect(drives_, &DriveComboBox::DriveChosen, this, moveTo);
  connect(folders_, &DirectoryListBox::FolderChosen, this, moveTo);
  connect(filters_, &FilterComboBox::FilterChosen, this, [this](int index) {
    lists_.SelectFilter(index);
    Show();
    emit Changed();
  });
}

void FolderListLink::Show() {
  // The drives are read again on each call, so a volume mounted meanwhile turns up. ShowFolder
  // depends on this having run.
  drives_->Refresh();
  drives_->ShowFolder(FromStd(lists_.Folder()));
  folders_->Show(lists_);
  files_->Show(lists_);
  filters_->Show(lists_);
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The linked drive, folder, file and filter lists of the file dialogs, as
// state: the shown folder, the folder chain and its subfolders, the files of
// the folder that match the selected filter's mask, and the filter entries.
// The windows only display it. Main thread only. Paths are absolute, joined
// with "/", without a trailing "/" (except the root itself).

#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// One entry of a filter text "display|mask|display|mask...".
struct FilterEntry {
  std::string Text;
  std::string Mask;
};

std::vector<FilterEntry> ParseFilter(std::string_view filterText);

// A "*" and "?" mask against a file name; letters compare without case, as
// users of these masks expect "*.bmp" to list PIC.BMP too.
bool MaskMatches(std::string_view mask, std::string_view name);

// `folder` + "/" + `name`, with no doubled "/" at the root.
std::string JoinPath(std::string_view folder, std::string_view name);

// A row of the folder list: the chain from the root down to the shown folder,
// then the shown folder's subfolders one level deeper.
struct FolderEntry {
  std::string Name;  // "/" for the root
  std::string Path;
  int Depth = 0;
  bool Open = false;  // on the chain (root .. shown folder), drawn as an open folder
};

class FolderLists {
 public:
  // Starts in the process's current folder, with no filter entries yet and
  // the given mask.
  explicit FolderLists(std::string_view initialMask);

  const std::string& Folder() const { return folder_; }
  // Moves to an existing folder and re-reads the lists; anything else leaves
  // the lists where they are and returns false.
  bool MoveTo(std::string_view folder);
  // Re-reads the lists from the disk. A shown folder that has gone away is
  // replaced by its nearest existing parent.
  void Refresh();

  // Replaces the filter entries and selects entry 0, unless the text is the
  // one already set (compared without case): then the operator's last pick
  // stays selected.
  void SetFilterText(std::string_view filterText);
  const std::string& FilterText() const { return filterText_; }
  const std::vector<FilterEntry>& Filters() const { return filters_; }
  int FilterIndex() const { return filterIndex_; }
  // Selects a filter entry; its mask refills the file list. Out of range is ignored.
  void SelectFilter(int index);
  const std::string& Mask() const { return mask_; }

  const std::vector<FolderEntry>& Folders() const { return folders_; }
  const std::vector<std::string>& Files() const { return files_; }

  // The highlighted file row, -1 for none. Out of range selects none.
  int SelectedFile() const { return selectedFile_; }
  void SelectFile(int row);

 private:
  void ReadFolder();

  std::string folder_;
  std::string filterText_;
  std::vector<FilterEntry> filters_;
  int filterIndex_ = 0;
  std::string mask_;
  std::vector<FolderEntry> folders_;
  std::vector<std::string> files_;
  int selectedFile_ = -1;
};

}  // namespace tarnwell

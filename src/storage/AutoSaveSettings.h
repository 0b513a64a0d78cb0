// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of the auto-save settings dialog (TForm8) without its window:
// the pending file kind, picture size, folder and restart choice, taken from
// the live settings when the dialog opens and written back only on OK.
// Main thread only.

#include <cstdint>
#include <string_view>

#include "storage/AutoSave.h"
#include "storage/FolderLists.h"
#include "picture/UiText.h"

namespace tarnwell {

inline std::string AutoSaveFilter() {
  return UiText::tr("Orv Fax データファイル (*.orv)|*.orv|ビットマップファイル (*.bmp)|*.bmp|JPEGファイル (*.jpg)|*.jpg");
}

class AutoSaveSettings {
 public:
  // Both must outlive this object: the options auto save runs with (folder,
  // size, kind) and the reception setting "restart the sweep at the edge".
  AutoSaveSettings(AutoSaveOptions& options, bool& restartSweepAtEnd);

  // FormShow and FormActivate: the pending values from the live ones, the
  // folder lists moved to the work folder if it exists and re-read.
  void Open();

  FolderLists& Lists() { return lists_; }
  const FolderLists& Lists() const { return lists_; }

  // File kind = the selected filter entry: 0 data file, 1 bitmap, 2 JPEG.
  int Kind() const { return lists_.FilterIndex(); }
  void SelectKind(int entry) { lists_.SelectFilter(entry); }
  // The size group only means something for the picture kinds.
  bool SizeGroupEnabled() const { return Kind() == 1 || Kind() == 2; }

  std::int32_t Size() const { return size_; }
  void SetSize(std::int32_t size);  // 1, 2 or 3; anything else is ignored
  bool Restart() const { return restart_; }
  void SetRestart(bool restart) { restart_ = restart; }

  // OK (Button3Click): the pending values become the live ones.
  void Accept();
  // Cancel (Button2Click) and the title-bar close: nothing changes.
  void Cancel() { AutoSaveAccepted = 0; }

  std::uint8_t AutoSaveAccepted = 0;

 private:
  AutoSaveOptions& options_;
  bool& restartSweepAtEnd_;
  FolderLists lists_{"*.orv"};
  std::int32_t size_ = 1;
  bool restart_ = true;
};

}  // namespace tarnwell

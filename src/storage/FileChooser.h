// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the program's own file chooser (TForm3) without its window:
// opening in the work folder with the right filter, the name field, the
// extension rules, the overwrite question and acceptance. The window shows
// the lists and passes the operator's actions in. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/Messages.h"
#include "storage/ChooserSeam.h"
#include "storage/FolderLists.h"
#include "picture/UiText.h"

namespace tarnwell {

inline std::string DataFilter() { return UiText::tr("Orv Fax データファイル (*.orv)|*.orv"); }
inline std::string PictureFilter() {
  return UiText::tr("ビットマップファイル (*.bmp)|*.bmp|JPEGファイル(*.jpg)|*.jpg");
}
inline std::string NoFileText() { return UiText::tr("ファイルが選択されていません"); }
inline std::string OverwriteText() { return UiText::tr("ファイルがすでに存在します。上書きしますか？"); }
// A name that would leave the shown folder or name a folder itself.
inline std::string BadNameText() {
  return UiText::tr(
      "このファイル名は使えません。「/」を含む名前や「.」「..」は指定できません。フォルダは左の一覧から選んでください");
}

// The extension of the name part: from its last "." on, "" when it has none.
std::string_view FileExtension(std::string_view name);

// True for a name that stays inside the folder it is joined to: no "/", no
// NUL, not "." or "..".
bool IsPlainFileName(std::string_view name);

class FileChooser {
 public:
  // `workFolder` is the folder shared with auto save and the settings file;
  // it must outlive the chooser.
  FileChooser(std::string& workFolder, Messages& messages);

  // FormActivate: takes the caller's modes, clears the answer, sets filter and
  // caption, empties the name, moves to the work folder if it exists, re-reads
  // the lists and highlights the row of the last accepted choice.
  void Open(const FileChooserRequest& request);
  // The answer so far (the caller's modes, ChooserAccepted, ChosenPath,
  // ChosenFilter).
  const FileChooserRequest& Result() const { return request_; }

  std::string Caption() const;

  // The linked lists. Moving the folder or the filter goes through them.
  FolderLists& Lists() { return lists_; }
  const FolderLists& Lists() const { return lists_; }

  // Edit1.
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = std::string(name); }

  // FileListBox1Click: highlights the row and puts its name into the name field.
  void ClickFile(int row);
  // Button1Click. Returns true when the choice is accepted (close the
  // dialog); false keeps the dialog open.
  bool Accept();
  // FileListBox1DblClick on a row. A double click beside the rows does nothing.
  bool DoubleClickFile(int row);
  // Button2Click (and the title-bar close, which leaves the answer as Open set it).
  void Cancel() { request_.ChooserAccepted = 0; }

  std::int32_t ChooserLastIndex() const { return lastIndex_; }
  const std::string& WorkFolder() const { return workFolder_; }

 private:
  bool ConfirmOverwrite();
  bool Finish();

  std::string& workFolder_;
  Messages& messages_;
  FolderLists lists_{"*.bmp"};
  FileChooserRequest request_;
  std::string name_;
  std::int32_t lastIndex_ = 0;
};

}  // namespace tarnwell

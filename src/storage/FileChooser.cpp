// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FileChooser.h"
#include "picture/UiText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarnwell {

std::string_view FileExtension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot);
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

FileChooser::FileChooser(std::string& workFolder, Messages& messages) : workFolder_(workFolder), messages_(messages) {}

void FileChooser::Open(const FileChooserRequest& request) {
  request_ = request;
  // Any way of closing other than acceptance leaves the choice not accepted.
  request_.ChooserAccepted = 0;
  request_.ChosenPath.clear();
  lists_.SetFilterText(request_.ChooserDataMode == 1 ? DataFilter() : PictureFilter());
  name_.clear();
  if (!lists_.MoveTo(workFolder_)) lists_.Refresh();
  if (lastIndex_ != 0) lists_.SelectFile(lastIndex_ - 1);
}

std::string FileChooser::Caption() const {
  return request_.ChooserSaveMode == 1 ? UiText::tr("ファイル保存") : UiText::tr("ファイル読込");
}

void FileChooser::ClickFile(int row) {
  lists_.SelectFile(row);
  if (lists_.SelectedFile() >= 0) name_ = lists_.Files()[static_cast<std::size_t>(row)];
}

bool FileChooser::Accept() {
  if (name_.empty()) {
    messages_.Beep();
    messages_.Error(NoFileText());
    return false;
  }
  // The name is always taken inside the shown folder; one that could reach
  // another folder is refused rather than guessed at.
  if (!IsPlainFileName(name_)) {
    messages_.Beep();
    messages_.Error(BadNameText());
    return false;
  }
  if (FileExtension(name_).empty()) {
    if (request_.ChooserDataMode == 1) {
      name_ += ".orv";
    } else {
      name_ += lists_.FilterIndex() == 1 ? ".jpg" : ".bmp";
    }
  }
  if (request_.ChooserSaveMode == 1 && !ConfirmOverwrite()) return false;
  return Finish();
}

bool FileChooser::DoubleClickFile(int row) {
  if (row < 0 || row >= static_cast<int>(lists_.Files().size())) return false;
  ClickFile(row);
  if (request_.ChooserSaveMode == 1) {
    messages_.Beep();
    if (!messages_.Confirm(OverwriteText())) {
      request_.ChooserAccepted = 0;
      return false;
    }
  }
  return Finish();
}

bool FileChooser::ConfirmOverwrite() {
  const auto& files = lists_.Files();
  bool exists = std::find(files.begin(), files.end(), name_) != files.end();
  // A file the mask hides (or one created since the list was read) would be
  // replaced just the same, so it is asked about too.
  if (!exists) {
    std::error_code ec;
    exists = std::filesystem::exists(std::filesystem::symlink_status(JoinPath(lists_.Folder(), name_), ec));
  }
  if (!exists) return true;
  messages_.Beep();
  if (messages_.Confirm(OverwriteText())) return true;
  request_.ChooserAccepted = 0;
  return false;
}

bool FileChooser::Finish() {
  workFolder_ = lists_.Folder();
  request_.ChosenPath = JoinPath(workFolder_, name_);
  lastIndex_ = lists_.SelectedFile() + 1;
  request_.ChosenFilter = std::max(lists_.FilterIndex(), 0);
  request_.ChooserAccepted = 1;
  return true;
}

}  // namespace tarnwell

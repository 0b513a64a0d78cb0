// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FolderLists.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarnwell {

namespace fs = std::filesystem;

namespace {

// Holds the state behind the file dialogs' lists and fills it from the disk, taking file system
// failures as error codes. A change of folder or mask ends in ReadFolder, which rebuilds the
// folder chain, the subfolders and the matching files and drops the highlighted row, so a row
// number holds only until the next read. Case is folded for A to Z alone; other bytes compare as
// they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Listing order: without case first, so that Pic and pic sit together, then
// byte order so the order is total.
bool ListOrder(const std::string& a, const std::string& b) {
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [](char x, char y) { return Lower(x) < Lower(y); });
  if (less) return true;
  // Not less can also mean that b comes first, so byte order may decide only between names equal
  // without case. For Zoo against pic the bytes alone would wrongly answer true.
  if (EqualNoCase(a, b)) return a < b;
  return false;
}

// Makes one spelling of a path by text alone: /a/b/../c/ becomes /a/c, and links are not resolved.
// The root keeps its "/".
std::string Normal(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

std::vector<FilterEntry> ParseFilter(std::string_view filterText) {
  std::vector<FilterEntry> entries;
  while (!filterText.empty()) {
    const std::size_t bar = filterText.find('|');
    FilterEntry entry;
    entry.Text = std::string(filterText.substr(0, bar));
    // A display text without a mask keeps an empty mask, which matches no file name.
    if (bar == std::string_view::npos) {
      filterText = {};
    } else {
      filterText.remove_prefix(bar + 1);
      const std::size_t next = filterText.find('|');
      entry.Mask = std::string(filterText.substr(0, next));
      filterText = next == std::string_view::npos ? std::string_view{} : filterText.substr(next + 1);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool MaskMatches(std::string_view mask, std::string_view name) {
  // Iterative glob with one backtrack point for the last "*".
  std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      // Lets the last "*" take one more character and tries again. With *.bmp and a.b.bmp, the
      // first ".b" fails at the next ".", the star grows to "a.b", and ".bmp" then matches to the
      // end.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Mask left over here means the name ended too early.
  return m == mask.size();
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Reads no lists yet; they stay empty until MoveTo, Refresh or a filter choice.
FolderLists::FolderLists(std::string_view initialMask) : mask_(initialMask) {
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  folder_ = ec ? std::string("/") : Normal(current);
}

bool FolderLists::MoveTo(std::string_view folder) {
  const std::string path(folder);
  if (!IsFolder(path)) return false;
  folder_ = Normal(path);
  ReadFolder();
  return true;
}

void FolderLists::Refresh() {
  while (!IsFolder(folder_) && folder_ != "/") folder_ = Normal(fs::path(folder_).parent_path());
  ReadFolder();
}

void FolderLists::SetFilterText(std::string_view filterText) {
  if (!filters_.empty() && EqualNoCase(filterText, filterText_)) return;
  filterText_ = std::string(filterText);
  filters_ = ParseFilter(filterText);
  // -1 gets SelectFilter(0) past its check for an unchanged index, so the new mask is applied even
  // if entry 0 was selected before.
  filterIndex_ = -1;
  SelectFilter(0);
}

void FolderLists::SelectFilter(int index) {
  if (index < 0 || index >= static_cast<int>(filters_.size()) || index == filterIndex_) return;
  filterIndex_ = index;
  mask_ = filters_[static_cast<std::size_t>(index)].Mask;
  ReadFolder();
}

void FolderLists::SelectFile(int row) { selectedFile_ = row >= 0 && row < static_cast<int>(files_.size()) ? row : -1; }

void FolderLists::ReadFolder() {
  folders_.clear();
  files_.clear();
  selectedFile_ = -1;

  // The chain from the root down to the shown folder.
  const fs::path shown(folder_);
  fs::path walked;
  int depth = 0;
  // /home/ann is walked as "/", "home", "ann" with depths 0, 1, 2, which leaves depth at 3 for the
  // subfolders.
  for (const fs::path& part : shown) {
    walked /= part;
    const std::string name = part.string();
    if (name.empty()) continue;
    folders_.push_back({name, Normal(walked), depth++, true});
  }

  std::vector<std::string> subfolders;
  std::error_code ec;
  // A read error ends the loop but keeps the names found so far. The chain is already in place, so
  // the operator can still go up.
  for (fs::directory_iterator it(shown, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Hidden entries stay hidden, as in the usual file dialogs.
    if (name.empty() || name[0] == '.') continue;
    // Separate from ec, so that one entry whose kind cannot be read is skipped without ending the
    // loop. Links are followed, so a link to a folder is listed as a folder.
    std::error_code kindError;
    if (it->is_directory(kindError)) {
      subfolders.push_back(name);
    } else if (it->is_regular_file(kindError) && MaskMatches(mask_, name)) {
      files_.push_back(name);
    }
  }
  // The directory iterator promises no order, so both lists are sorted after reading.
  std::sort(subfolders.begin(), subfolders.end(), ListOrder);
  std::sort(files_.begin(), files_.end(), ListOrder);
  for (const std::string& name : subfolders) folders_.push_back({name, JoinPath(folder_, name), depth, false});
}

}  // namespace tarnwell

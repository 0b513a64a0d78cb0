// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniText.h"

#include <algorithm>

namespace tarnwell {
namespace {

// '\n' is absent because Parse has already split on it; '\r' is included so that lines ending in
// "\r\n" lose the leftover '\r'.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  // Folds only A to Z, so the bytes of UTF-8 names compare exactly and the locale plays no part.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The size check keeps a lone quote character from counting as both ends of a pair.
bool Quoted(std::string_view v) {
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

}  // namespace

IniText IniText::Parse(std::string_view text) {
  IniText ini;
  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // A last line without '\n' is still read: substr takes everything up to the end, and the
    // emptied text then stops the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // For "[Sync]" the bracket is at 5, so 4 characters are taken from position 1. Without a
      // closing bracket the rest of the line is the name.
      std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      // Lookups only ever see the first section of a name; a repeat adds nothing.
      if (ini.Find(name) != nullptr) {
        // Keys under a repeated header are dropped until a header with a new name appears.
        current = nullptr;
        continue;
      }
      ini.sections_.push_back(Section{std::string(name), {}});
      // push_back may move the sections, so the pointer is taken afresh after each one.
      current = &ini.sections_.back();
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || current == nullptr) continue;
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    // Quotes come off after trimming, so blanks inside them survive and only the outer pair is
    // lost.
    if (Quoted(value)) value = value.substr(1, value.size() - 2);
    current->Keys.emplace_back(std::string(key), std::string(value));
  }
  return ini;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (s == nullptr) return std::nullopt;
  for (const auto& [k, v] : s->Keys)
    if (SameName(k, key)) return v;
  return std::nullopt;
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Holds the value in its file form: a value with edge blanks or its own quotes gains an outer
  // pair, which Parse takes off again.
  std::string stored(value);
  // A line break would end the line early and let the rest pose as keys.
  if (value.find_first_of("\r\n") != std::string_view::npos) stored.clear();
  else if (Trim(value) != value || Quoted(value)) stored = '"' + stored + '"';
  Section* s = Find(section);
  if (s == nullptr) {
    sections_.push_back(Section{std::string(section), {}});
    s = &sections_.back();
  }
  // Replaces the first match, the one Value would return, and so keeps the key's place in the
  // file.
  for (auto& [k, v] : s->Keys) {
    if (SameName(k, key)) {
      v = std::move(stored);
      return;
    }
  }
  s->Keys.emplace_back(std::string(key), std::move(stored));
}

std::string IniText::Format() const {
  std::string out;
  for (const Section& s : sections_) {
    if (!out.empty()) out += '\n';
    out += '[' + s.Name + "]\n";
    for (const auto& [k, v] : s.Keys) out += k + '=' + v + '\n';
  }
  return out;
}

IniText::Section* IniText::Find(std::string_view section) {
  for (Section& s : sections_)
    if (SameName(s.Name, section)) return &s;
  return nullptr;
}

const IniText::Section* IniText::Find(std::string_view section) const {
  // The cast is sound because the other overload changes nothing and its result becomes const
  // again here.
  return const_cast<IniText*>(this)->Find(section);
}

}  // namespace tarnwell

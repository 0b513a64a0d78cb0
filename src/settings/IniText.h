// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small INI document: "[Section]" lines followed by "Key=Value" lines.
// Names match without regard to ASCII case and the first match wins; values
// are trimmed and lose one pair of enclosing quotes. Any thread; no I/O.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell {

class IniText {
 public:
  // Reads any bytes; lines that are neither a section nor a key are ignored.
  static IniText Parse(std::string_view text);

  // The value of `key` in the first section called `section`.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Sets a key, adding the section and the key at the end when new. A value
  // that reading would change (edge blanks, enclosing quotes) is quoted; one
  // holding a line break cannot be kept and is stored empty.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Sections in their order, a blank line between them, "\n" line ends.
  std::string Format() const;

 private:
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;

  std::vector<Section> sections_;
};

}  // namespace tarnwell

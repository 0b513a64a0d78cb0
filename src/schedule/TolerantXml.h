// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small XML scanner for files edited by hand: it reports start and end
// tags with their attributes and line numbers and forgives what people get
// wrong. A comment, tag or stray text it cannot read is skipped alone and
// reported with its line; scanning goes on after it. No DTD, no namespaces,
// no text content (schedules keep everything in attributes). Plain C++, any
// thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

struct XmlAttribute {
  std::string Name;
  std::string Value;  // entities resolved
};

struct XmlTag {
  bool End = false;          // "</Name>"
  bool SelfClosing = false;  // "<Name ... />"
  std::string Name;
  std::vector<XmlAttribute> Attributes;
  int Line = 0;  // 1-based line of the '<'

  // The value of the first attribute called `name`, or null.
  const std::string* Attribute(std::string_view name) const;
};

struct XmlProblem {
  int Line = 0;
  std::string Text;
};

// Calls `onTag` for every tag in order; adds what was skipped to `problems`.
void ScanXml(std::string_view text, const std::function<void(const XmlTag&)>& onTag,
             std::vector<XmlProblem>& problems);

// `text` as valid UTF-8: a byte that does not belong to a UTF-8 sequence is
// taken as Latin-1, the other encoding older schedule files use.
std::string AsUtf8(std::string_view text);

}  // namespace tarnwell

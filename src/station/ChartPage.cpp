// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ChartPage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/FileWriter.h"

namespace tarnwell {

namespace {

// The list's fields never hold a tab or a line break.
std::string Field(std::string_view text) {
  // Each is replaced by one space, so a value neither adds a ninth column, for which Load would
  // drop the line, nor breaks its line in two.
  std::string out(text);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

// Empty fields are kept, since columns count by position: n tabs give n + 1 fields, so "a", two
// tabs and "b" give "a", "" and "b". An empty line gives one empty field.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// A relative path inside the folder: no way out of it, nothing absolute.
bool Inside(const std::string& relative) {
  if (relative.empty() || relative.front() == '/') return false;
  // Compared part by part, so a name such as "..a.png" passes while "x/../y" is refused.
  for (const auto& part : std::filesystem::path(relative)) {
    if (part == "..") return false;
  }
  return true;
}

// The whole text under `path`, written the safe way; false with the
// system's words in `reason`.
bool WriteText(const std::string& path, const std::string& text, std::string& reason) {
  FileWriter writer;
  // Commit is reached only after Open succeeded; either failure hands the writer's own reason to
  // the caller.
  if (!writer.Open(path)) {
    reason = writer.Reason();
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), writer.Stream());
  if (!writer.Commit()) {
    reason = writer.Reason();
    return false;
  }
  return true;
}

bool ParseInt64(const std::string& text, long long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: for "12a" from_chars succeeds but stops at the 'a', so
  // `end` falls short and the answer is false.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The pieces are joined without spaces or line breaks, so each rule must be complete in itself.
// height:auto keeps the picture's proportions when max-width shrinks it below the size in its
// attributes.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em;background:#f4f4f0;color:#222}"
    "h1{font-size:1.3em}"
    "main{display:flex;flex-wrap:wrap;gap:1em}"
    "figure{margin:0;padding:.5em;background:#fff;border:1px solid #ccc;width:250px}"
    "figure img{display:block;max-width:240px;height:auto}"
    "figcaption{font-size:.85em;margin-top:.4em;line-height:1.35}"
    ".station{font-weight:bold}";

}  // namespace

// Each character is looked at once, so the '&' of an inserted entity is not escaped again: "a<b &
// c" gives "a&lt;b &amp; c". Bytes of UTF-8 sequences match no case and pass unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UrlPath(std::string_view relative) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: a negative char shifted right would index before the start of kHex.
  // A space (0x20) becomes "%20", the two UTF-8 bytes C3 A9 become "%C3%A9".
  for (unsigned char c : relative) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Replaces what is in memory. Without a list file the loop never runs and the page starts empty.
void ChartPage::Load() {
  entries_.clear();
  std::ifstream in(std::filesystem::path(folder_) / kListName);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Split(line);
    // The eight columns are read in the order in which Write puts them; a change to one needs the
    // same change in the other.
    if (f.size() != 8) continue;
    ChartEntry e;
    long long time = 0, width = 0, height = 0;
    if (!ParseInt64(f[0], time) || !ParseInt64(f[6], width) || !ParseInt64(f[7], height)) continue;
    e.Time = time;
    e.Station = f[1];
    e.Contents = f[2];
    e.Khz = f[3];
    e.File = f[4];
    e.Thumbnail = f[5];
    // Clamped while still 64 bits wide, so the cast to int cannot overflow; a size of 0 makes Html
    // leave the attributes out.
    e.ThumbnailWidth = static_cast<int>(std::clamp(width, 0LL, 10000LL));
    e.ThumbnailHeight = static_cast<int>(std::clamp(height, 0LL, 10000LL));
    std::error_code ec;
    // An empty thumbnail is allowed, an empty picture name is not, as Inside refuses it. The
    // error_code form of exists makes a failed lookup drop the entry rather than throw.
    if (!Inside(e.File) || (!e.Thumbnail.empty() && !Inside(e.Thumbnail)) ||
        !std::filesystem::exists(std::filesystem::path(folder_) / e.File, ec)) {
      continue;
    }
    entries_.push_back(std::move(e));
  }
}

bool ChartPage::Add(ChartEntry entry, std::string& error) {
  // Stored before writing, so after a failure the next Add or Write puts this entry into both
  // files as well.
  entries_.push_back(std::move(entry));
  return Write(error);
}

// The list goes first, as Load rebuilds everything from it. If it fails the page is left alone; if
// only the page fails, the new list is already in place and a later Write makes the page again.
bool ChartPage::Write(std::string& error) const {
  std::string list;
  for (const ChartEntry& e : entries_) {
    list += std::to_string(e.Time) + "\t" + Field(e.Station) + "\t" + Field(e.Contents) + "\t" + Field(e.Khz) + "\t" +
            Field(e.File) + "\t" + Field(e.Thumbnail) + "\t" + std::to_string(e.ThumbnailWidth) + "\t" +
            std::to_string(e.ThumbnailHeight) + "\n";
  }
  const std::filesystem::path folder(folder_);
  std::string reason;
  if (!WriteText((folder / kListName).string(), list, reason)) {
    error = "The list of charts \"" + (folder / kListName).string() + "\" cannot be written (" + reason + ").";
    return false;
  }
  // The page is made from the same entries_ as the list above, not from the file just written.
  if (!WriteText((folder / kPageName).string(), Html(), reason)) {
    error = "The page \"" + (folder / kPageName).string() + "\" cannot be written (" + reason + ").";
    return false;
  }
  return true;
}

std::string ChartPage::Html() const {
  std::ostringstream h;
  h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>Received charts</title>\n<style>"
    << kStyle << "</style>\n</head>\n<body>\n<h1>Received charts</h1>\n";
  if (entries_.empty()) h << "<p>No chart received yet.</p>\n";
  h << "<main>\n";
  // Newest first; of charts with one time, the one that came last first.
  std::vector<const ChartEntry*> order;
  // Going backwards first lets the stable sort keep the later arrival ahead among equal times: A
  // at 10:00, then B and C at 12:00 come out as C, B, A. The pointers stay valid because nothing
  // here changes entries_.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) order.push_back(&*it);
  std::stable_sort(order.begin(), order.end(), [](const ChartEntry* a, const ChartEntry* b) { return a->Time > b->Time; });
  for (const ChartEntry* e : order) {
    const std::string title = e->Station.empty() ? std::string("Outside the schedule") : e->Station;
    h << "<figure>\n<a href=\"" << HtmlEscape(UrlPath(e->File)) << "\">";
    if (!e->Thumbnail.empty()) {
      h << "<img src=\"" << HtmlEscape(UrlPath(e->Thumbnail)) << "\"";
      // Both sizes or neither, so that a browser is never given half of the picture's shape.
      if (e->ThumbnailWidth > 0 && e->ThumbnailHeight > 0)
        h << " width=\"" << e->ThumbnailWidth << "\" height=\"" << e->ThumbnailHeight << "\"";
      // The alt text reads "station: contents", or just the title when the contents are empty.
      h << " alt=\"" << HtmlEscape(title + (e->Contents.empty() ? "" : ": " + e->Contents)) << "\">";
    } else {
      // Without a thumbnail the file name is the link's text, so the link can still be seen and
      // clicked.
      h << HtmlEscape(e->File);
    }
    h << "</a>\n<figcaption><span class=\"station\">" << HtmlEscape(title) << "</span><br>\n";
    if (!e->Contents.empty()) h << "<span class=\"contents\">" << HtmlEscape(e->Contents) << "</span><br>\n";
    h << "<time datetime=\"" << HtmlEscape(FormatUtcMinute(e->Time)) << "Z\">" << HtmlEscape(FormatUtcMinute(e->Time))
      << " UTC</time>";
    if (!e->Khz.empty()) h << "<br>\n<span class=\"frequency\">" << HtmlEscape(e->Khz) << " kHz</span>";
    h << "</figcaption>\n</figure>\n";
  }
  h << "</main>\n</body>\n</html>\n";
  return h.str();
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page of received charts: index.html in the output folder, newest
// first, a thumbnail of each chart linking to the full picture, with its
// station, contents, time and frequency. Links are relative, so the page
// works opened as a file and served by any web server. The list behind it
// is kept in charts.tsv beside it, so a station that starts again keeps its
// page. Both files are rewritten safely after each chart. Main thread.

#include <string>
#include <string_view>
#include <vector>

#include "schedule/UtcTime.h"

namespace tarnwell {

struct ChartEntry {
  UtcSeconds Time = 0;        // the slot's start, or when the picture began
  std::string Station;        // "" for a picture outside any slot
  std::string Contents;
  std::string Khz;            // "" when unknown
  std::string File;           // relative to the folder
  std::string Thumbnail;      // relative to the folder, "" for none
  int ThumbnailWidth = 0;
  int ThumbnailHeight = 0;

  bool operator==(const ChartEntry&) const = default;
};

class ChartPage {
 public:
  static constexpr const char* kPageName = "index.html";
  static constexpr const char* kListName = "charts.tsv";
  static constexpr const char* kThumbnailFolder = "thumbs";

  explicit ChartPage(std::string folder) : folder_(std::move(folder)) {}

  // Reads the list a former run left; entries whose picture is gone, and
  // lines that cannot be read, are dropped.
  void Load();
  // Adds a chart and rewrites the list and the page. False with `error`
  // when one of them could not be written (the entry stays in memory).
  bool Add(ChartEntry entry, std::string& error);
  // Rewrites both files from what is in memory.
  bool Write(std::string& error) const;

  const std::vector<ChartEntry>& Entries() const { return entries_; }
  std::string Html() const;

 private:
  std::string folder_;
  std::vector<ChartEntry> entries_;  // in the order they came
};

// Text made safe for HTML text and quoted attribute values.
std::string HtmlEscape(std::string_view text);
// A relative path made safe for an href: every byte but unreserved ones and
// '/' percent-encoded (a colon too, so no name is read as a scheme).
std::string UrlPath(std::string_view relative);

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The received-data file (".orv"): magic "OrvFax2", colour type, invert, the
// line count in base 255, then the lines of 1500 levels. The older generation
// ("Orv Fax", 2280 lines of 2000 levels, no count) is read only.
// Main thread; the caller opens and closes the file within one handler.

#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/Progress.h"
#include "picture/LineStore.h"

namespace tarnwell {

struct PictureHeader {
  std::int32_t LineCount = 0;
  std::int32_t ColourType = 0;
  bool ColourInvert = false;
};

enum class WriteResult { Written, WriteFailed };
enum class ReadResult {
  Loaded,
  Foreign,    // neither magic, or a count beyond the store
  Truncated,  // the file ends before the lines its header announces
  ReadFailed  // the system refused to read
};

// Writes header and lines 0..LineCount-1 of `plane` (kStoreRows rows of
// kStoreColumns levels: the store, or the work plane while the store holds a
// turned view). `progressScale` is 100 for a save by the operator and 50 for
// auto save; the bar moves every 114 lines.
WriteResult WriteDataFile(std::FILE* file, const std::uint8_t* plane, const PictureHeader& header,
                          int progressScale, Progress& progress);
// The same from the store's lines.
inline WriteResult WriteDataFile(std::FILE* file, const LineStore& store, const PictureHeader& header,
                                 int progressScale, Progress& progress) {
  return WriteDataFile(file, store.Row(0), header, progressScale, progress);
}

// Reads a whole file. On anything but Loaded the store and header are left
// exactly as they were. On Loaded the store holds the file's lines (rows past
// them zero) and `header` its values (colour type 1 becomes 3; an older
// generation file gives LineCount 0).
ReadResult ReadDataFile(std::FILE* file, LineStore& store, PictureHeader& header, Progress& progress);

}  // namespace tarnwell

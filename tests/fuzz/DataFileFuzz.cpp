// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the received-data file reader over arbitrary bytes. A refused
// file must leave the store exactly as it was.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdio.h>  // fmemopen
#include <cstdlib>
#include <cstring>

#include "picture/LineStore.h"
#include "picture/Progress.h"
#include "storage/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarnwell::LineStore store;
  static tarnwell::SilentProgress progress;
  // A marker row that only a successful load may change.
  std::memset(store.Row(0), 0x5a, tarnwell::kStoreColumns);
  // fmemopen refuses a zero-length buffer; an empty file is a real case too.
  static const char kEmpty = 0;
  std::FILE* file = size == 0 ? ::fmemopen(const_cast<char*>(&kEmpty), 1, "rb")
                              : ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  if (size == 0) std::fgetc(file);  // at the end at once
  tarnwell::PictureHeader header{77, 2, true};
  const tarnwell::ReadResult result = tarnwell::ReadDataFile(file, store, header, progress);
  std::fclose(file);
  if (result != tarnwell::ReadResult::Loaded) {
    if (header.LineCount != 77 || header.ColourType != 2 || !header.ColourInvert) std::abort();
    for (int n = 0; n < tarnwell::kStoreColumns; ++n)
      if (store.Row(0)[n] != 0x5a) std::abort();
  } else if (header.LineCount < 0 || header.LineCount > tarnwell::kStoreRows) {
    std::abort();
  }
  return 0;
}

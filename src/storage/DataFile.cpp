// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/DataFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnwell {

namespace {

constexpr char kMagic[] = "OrvFax2";
constexpr char kOlderMagic[] = "Orv Fax";
constexpr std::size_t kMagicBytes = 7;
constexpr int kOlderLineBytes = 2000;
constexpr int kProgressEveryLines = 114;

bool WriteAll(std::FILE* file, const void* data, std::size_t bytes) {
  return std::fwrite(data, 1, bytes, file) == bytes;
}

// Reads exactly `bytes`; a short read means the file ended (or failed).
bool ReadAll(std::FILE* file, void* data, std::size_t bytes) {
  return std::fread(data, 1, bytes, file) == bytes;
}

ReadResult ShortRead(std::FILE* file) { return std::ferror(file) ? ReadResult::ReadFailed : ReadResult::Truncated; }

std::int32_t ColourTypeFromByte(std::uint8_t b) {
  // Colour map 1 can no longer be selected; it shows as the nearest one left.
  return b == 1 ? 3 : b;
}

void StepEvery114(Progress& progress, int scale, int index) {
  if (index % kProgressEveryLines == 0) progress.Step(scale * index / kStoreRows);
}

}  // namespace

WriteResult WriteDataFile(std::FILE* file, const std::uint8_t* plane, const PictureHeader& header,
                          int progressScale, Progress& progress) {
  const int count = header.LineCount;
  // The store has no rows beyond 2280; a count outside it cannot be written honestly.
  if (file == nullptr || count < 0 || count > kStoreRows) return WriteResult::WriteFailed;

  std::uint8_t head[11];
  std::memcpy(head, kMagic, kMagicBytes);
  head[7] = static_cast<std::uint8_t>(header.ColourType & 0xFF);
  head[8] = header.ColourInvert ? 1 : 0;
  head[9] = static_cast<std::uint8_t>(count / 255);
  head[10] = static_cast<std::uint8_t>(count - 255 * (count / 255));
  if (!WriteAll(file, head, sizeof head)) return WriteResult::WriteFailed;

  for (int r = 0; r < count; ++r) {
    StepEvery114(progress, progressScale, r);
    if (!WriteAll(file, plane + static_cast<std::size_t>(r) * kStoreColumns, kStoreColumns))
      return WriteResult::WriteFailed;
    progress.LetEventsThrough();
  }
  // A full disk often shows only when the stream buffer goes out.
  if (std::fflush(file) != 0 || std::ferror(file)) return WriteResult::WriteFailed;
  return WriteResult::Written;
}

ReadResult ReadDataFile(std::FILE* file, LineStore& store, PictureHeader& header, Progress& progress) {
  if (file == nullptr) return ReadResult::ReadFailed;

  char magic[kMagicBytes];
  if (!ReadAll(file, magic, kMagicBytes)) {
    if (std::ferror(file)) return ReadResult::ReadFailed;
    return ReadResult::Foreign;  // too short to hold either magic
  }
  const bool current = std::memcmp(magic, kMagic, kMagicBytes) == 0;
  const bool older = std::memcmp(magic, kOlderMagic, kMagicBytes) == 0;
  if (!current && !older) return ReadResult::Foreign;

  std::uint8_t colour[2];
  if (!ReadAll(file, colour, sizeof colour)) return ShortRead(file);

  PictureHeader loaded;
  loaded.ColourType = ColourTypeFromByte(colour[0]);
  loaded.ColourInvert = colour[1] == 1;

  // Everything is read into a scratch picture first, so a refusal part-way
  // leaves the store as it was. It lives only for the length of the load.
  std::vector<std::uint8_t> scratch;

  if (current) {
    std::uint8_t countBytes[2];
    if (!ReadAll(file, countBytes, sizeof countBytes)) return ShortRead(file);
    const int count = 255 * countBytes[0] + countBytes[1];
    if (count > kStoreRows) return ReadResult::Foreign;
    loaded.LineCount = count;

    scratch.resize(static_cast<std::size_t>(count) * kStoreColumns);
    for (int r = 0; r < count; ++r) {
      StepEvery114(progress, 50, r);
      if (!ReadAll(file, scratch.data() + static_cast<std::size_t>(r) * kStoreColumns, kStoreColumns)) {
        return ShortRead(file);
      }
      progress.LetEventsThrough();
    }

    std::copy(scratch.begin(), scratch.end(), store.Data());
    for (int r = count; r < kStoreRows; ++r) {
      StepEvery114(progress, 50, r);
      std::memset(store.Row(r), 0, kStoreColumns);
      progress.LetEventsThrough();
    }
  } else {
    // Older lines held 2000 levels; every fourth one is dropped on the way in.
    scratch.resize(static_cast<std::size_t>(kStoreRows) * kStoreColumns);
    std::uint8_t in[kOlderLineBytes];
    for (int r = 0; r < kStoreRows; ++r) {
      StepEvery114(progress, 50, r);
      if (!ReadAll(file, in, sizeof in)) return ShortRead(file);
      std::uint8_t* out = scratch.data() + static_cast<std::size_t>(r) * kStoreColumns;
      for (int n = 0; n < kOlderLineBytes; ++n) out[3 * n / 4] = in[n];
      progress.LetEventsThrough();
    }
    std::copy(scratch.begin(), scratch.end(), store.Data());
    loaded.LineCount = 0;
  }

  header = loaded;
  return ReadResult::Loaded;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ExportPicture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "display/ReceivedPicture.h"
#include "picture/Dimensions.h"
#include "picture/Palette.h"

namespace tarnwell {

namespace {

// Output columns of the picture as received are painted this many at a time,
// so that the transposition writes whole stretches of a row.
constexpr int kBand = 16;

int GroupLines(int size) { return size == 3 ? 1 : (size == 2 ? 2 : 3); }

// Reduces line group `group` to one value per output pixel along the line, in
// ascending level order (level 0 first). Integer division after each average,
// exactly in this order, so the picture matches the display's own reduction.
void ReduceGroup(const std::uint8_t* plane, int group, int size, std::uint8_t* out) {
  const std::uint8_t* l0 = plane + static_cast<std::size_t>(group) * GroupLines(size) * kStoreColumns;
  if (size == 3) {
    std::memcpy(out, l0, kStoreColumns);
    return;
  }
  const std::uint8_t* l1 = l0 + kStoreColumns;
  if (size == 2) {
    for (int j = 0; j < kStoreColumns / 2; ++j) {
      const int a0 = (l0[2 * j] + l0[2 * j + 1]) / 2;
      const int a1 = (l1[2 * j] + l1[2 * j + 1]) / 2;
      out[j] = static_cast<std::uint8_t>((a0 + a1) / 2);
    }
    return;
  }
  const std::uint8_t* l2 = l1 + kStoreColumns;
  for (int j = 0; j < kStoreColumns / 3; ++j) {
    const int s0 = (l0[3 * j] + l0[3 * j + 1] + l0[3 * j + 2]) / 3;
    const int s1 = (l1[3 * j] + l1[3 * j + 1] + l1[3 * j + 2]) / 3;
    const int s2 = (l2[3 * j] + l2[3 * j + 1] + l2[3 * j + 2]) / 3;
    out[j] = static_cast<std::uint8_t>((s0 + s1 + s2) / 3);
  }
}

using ColourTable = std::array<Rgb, 256>;

inline void Put(std::uint8_t* p, const Rgb& c) {
  // The byte order of SetPixel24: blue, green, red.
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

}  // namespace

ExportDimensions ExportPictureDimensions(int lineCount, int size, bool turned) {
  if (size < 1 || size > 3) return {};
  const int lines = std::clamp(lineCount, 0, kStoreRows - 1) + 1;
  const int group = GroupLines(size);
  ExportDimensions d{lines / group, kStoreColumns / group};
  if (turned) std::swap(d.Width, d.Height);
  return d;
}

Bitmap24 BuildExportBitmap(const std::uint8_t* plane, int lineCount, int size, bool turned,
                           std::int32_t colourType, bool colourInvert, int progressScale, Progress& progress) {
  const ExportDimensions d = ExportPictureDimensions(lineCount, size, turned);
  Bitmap24 bitmap(d.Width, d.Height);
  if (d.Width == 0 || d.Height == 0) return bitmap;

  // The colour of each of the 256 levels, asked once instead of per pixel.
  ColourTable colour;
  for (int v = 0; v < 256; ++v) colour[v] = PaletteColor(v, colourType, colourInvert);

  const int groups = turned ? d.Height : d.Width;
  const int along = turned ? d.Width : d.Height;  // output pixels along a line
  const int stepEvery = size == 3 ? 114 : 38;
  auto report = [&](int group) {
    if (group % stepEvery == 0) progress.Step(progressScale * (group + 1) / groups);
  };

  if (turned) {
    // Line group g becomes output row g, level 0 at the left edge.
    std::array<std::uint8_t, kStoreColumns> values;
    for (int g = 0; g < groups; ++g) {
      ReduceGroup(plane, g, size, values.data());
      std::uint8_t* p = bitmap.Row(g);
      for (int j = 0; j < along; ++j, p += 3) Put(p, colour[values[j]]);
      report(g);
      progress.LetEventsThrough();
    }
    return bitmap;
  }

  // As received: line group g becomes output column g, the highest level at
  // the top row.
  std::array<std::array<std::uint8_t, kStoreColumns>, kBand> values;
  for (int g0 = 0; g0 < groups; g0 += kBand) {
    const int band = std::min(kBand, groups - g0);
    for (int t = 0; t < band; ++t) ReduceGroup(plane, g0 + t, size, values[t].data());
    for (int y = 0; y < along; ++y) {
      const int j = along - 1 - y;
      std::uint8_t* p = bitmap.Row(y) + 3 * g0;
      for (int t = 0; t < band; ++t, p += 3) Put(p, colour[values[t][j]]);
    }
    for (int t = 0; t < band; ++t) report(g0 + t);
    progress.LetEventsThrough();
  }
  return bitmap;
}

const std::uint8_t* ReceivedLevels(const ReceivedPicture& picture) {
  return picture.UprightView ? picture.Store.WorkRow(0) : picture.Store.Row(0);
}

}  // namespace tarnwell

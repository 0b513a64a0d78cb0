// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a picture file back with a reader independent of ours: any picture
// through ImageMagick (its size, its format name and its pixels as red,
// green, blue bytes), a PNG through libpng's reading side as it is stored
// (bit depth and colour type, levels of a greyscale one).

#include <cstdint>
#include <string>
#include <vector>

#include "picture/Bitmap24.h"

namespace tarnwell::test {

struct ReadBackImage {
  bool Ok = false;
  std::string Error;
  std::string Format;  // ImageMagick's name: "BMP", "JPEG", "PNG" ...
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bytes;  // red, green, blue; rows from the top

  tarnwell::Rgb Pixel(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * Width + x);
    return tarnwell::Rgb{Bytes[i], Bytes[i + 1], Bytes[i + 2]};
  }
};

ReadBackImage ReadImageBack(const std::string& path);

// Mean absolute difference per channel between a read-back picture and a
// bitmap of the same size (255 when the sizes differ).
double MeanDifference(const ReadBackImage& image, const Bitmap24& bitmap);

struct ReadBackPng {
  bool Ok = false;
  std::string Error;
  int Width = 0;
  int Height = 0;
  int BitDepth = 0;
  bool Grey = false;                 // colour type greyscale, no alpha
  std::vector<std::uint8_t> Levels;  // Width * Height, rows from the top; 8-bit greyscale ones only
};

ReadBackPng ReadPngBack(const std::string& path);

}  // namespace tarnwell::test

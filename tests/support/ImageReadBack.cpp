// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ImageReadBack.h"

#include <cstdio>
#include <cstdlib>

namespace tarnwell::test {

namespace {

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RunAndRead(const std::string& command, std::size_t limit, int& status) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0 && out.size() < limit) out.append(buffer, got);
  status = ::pclose(pipe);
  return out;
}

}  // namespace

ReadBackImage ReadImageBack(const std::string& path) {
  ReadBackImage image;
  int status = 0;
  const std::string info = RunAndRead("identify -format '%w %h %m\\n' " + Quote(path + "[0]") + " 2>&1", 4096, status);
  char format[32] = {};
  if (status != 0 || std::sscanf(info.c_str(), "%d %d %31s", &image.Width, &image.Height, format) != 3) {
    image.Error = "identify: " + info;
    return image;
  }
  image.Format = format;
  const std::size_t bytes = 3 * static_cast<std::size_t>(image.Width) * image.Height;
  const std::string pixels =
      RunAndRead("convert " + Quote(path + "[0]") + " -depth 8 rgb:- 2>/dev/null", bytes + 1, status);
  if (status != 0 || pixels.size() != bytes) {
    image.Error = "convert gave " + std::to_string(pixels.size()) + " bytes, not " + std::to_string(bytes);
    return image;
  }
  image.Bytes.assign(pixels.begin(), pixels.end());
  image.Ok = true;
  return image;
}

double MeanDifference(const ReadBackImage& image, const Bitmap24& bitmap) {
  if (image.Width != bitmap.Width() || image.Height != bitmap.Height() || image.Width == 0) return 255.0;
  double sum = 0.0;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const Rgb a = image.Pixel(x, y);
      const Rgb b = bitmap.Pixel(x, y);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  }
  return sum / (3.0 * image.Width * image.Height);
}

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ImageReadBack.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnwell::test {

namespace {

// Makes one literal shell word: inside single quotes the shell expands nothing, so only the quote
// itself needs care. It closes the string, adds an escaped quote and reopens it, so a'b becomes
// 'a'\''b'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The limit is tested after each read, so the result can run past it by most of a buffer. A caller
// compares the size rather than counting on a cut. `status` is -1 if the pipe cannot be opened,
// else what pclose returns.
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
  // [0] picks the first frame, so a file of several gives one line; error text joins the output to
  // end up in Error.
  const std::string info = RunAndRead("identify -format '%w %h %m\\n' " + Quote(path + "[0]") + " 2>&1", 4096, status);
  char format[32] = {};
  if (status != 0 || std::sscanf(info.c_str(), "%d %d %31s", &image.Width, &image.Height, format) != 3) {
    image.Error = "identify: " + info;
    return image;
  }
  image.Format = format;
  const std::size_t bytes = 3 * static_cast<std::size_t>(image.Width) * image.Height;
  // The limit is one byte over the expected size, so surplus output shows as a mismatch: a 2 x 2
  // picture must give exactly 12 bytes.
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

ReadBackPng ReadPngBack(const std::string& path) {
  ReadBackPng image;
  // Closes the file on every return below, the error paths included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    image.Error = "cannot open " + path;
    return image;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null `info` covers both failures, since it is not created without `png`.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    image.Error = "libpng: no memory";
    return image;
  }
  // Kept out of the frame libpng may jump out of.
  std::vector<std::uint8_t>& levels = image.Levels;
  // Errors in the libpng calls below jump back here with a non-zero value; rows read so far are
  // dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    image.Error = "libpng cannot read " + path;
    levels.clear();
    return image;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  image.Width = static_cast<int>(png_get_image_width(png, info));
  image.Height = static_cast<int>(png_get_image_height(png, info));
  image.BitDepth = png_get_bit_depth(png, info);
  image.Grey = png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY;
  // Reading each row once suits only a picture without interlacing, and one byte per pixel only
  // 8-bit grey. Others still end with Ok set, but with Levels empty.
  if (image.Grey && image.BitDepth == 8 && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    levels.resize(static_cast<std::size_t>(image.Width) * image.Height);
    for (int y = 0; y < image.Height; ++y) png_read_row(png, levels.data() + static_cast<std::size_t>(y) * image.Width, nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  image.Ok = true;
  return image;
}

}  // namespace tarnwell::test

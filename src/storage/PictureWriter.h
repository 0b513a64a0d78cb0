// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files of a 24-bit bitmap: Windows BMP (our own code), baseline
// colour JFIF through libjpeg and PNG through libpng. A file is written whole
// through FileWriter, so a failure (no such folder, full disk) leaves no
// partial file. Any thread.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/FileWriter.h"
#include "picture/Bitmap24.h"

namespace tarnwell {

enum class PictureFormat { Bmp, Jpeg, Png };

constexpr int kJpegQuality = 90;

struct PictureWriteResult {
  bool Written = false;
  std::string Reason;  // the system's or the library's own words when not written
  std::string Path;    // the file written (Unique naming may add a suffix)
};

// Encoders onto an open stream. False and `reason` on failure; the stream is
// left to the caller.
bool WriteBmp(std::FILE* file, const Bitmap24& bitmap, std::string& reason);
bool WriteJpeg(std::FILE* file, const Bitmap24& bitmap, int quality, std::string& reason);
bool WritePng(std::FILE* file, const Bitmap24& bitmap, std::string& reason);

// An 8-bit greyscale picture, rows top to bottom, Width levels each.
struct GreyImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Levels;
};

bool WriteGreyPng(std::FILE* file, const GreyImage& image, std::string& reason);
PictureWriteResult WriteGreyPngFile(const GreyImage& image, const std::string& path,
                                    FileWriter::Naming naming = FileWriter::Naming::Replace);

// Writes `bitmap` to `path` in `format`. With Replace naming a file of that
// name is replaced only once the new one is complete; with Unique it is never
// replaced and the picture takes the next free numbered name.
PictureWriteResult WritePictureFile(const Bitmap24& bitmap, PictureFormat format, const std::string& path,
                                    FileWriter::Naming naming = FileWriter::Naming::Replace);

// The error box text for a picture that could not be written.
std::string PictureWriteErrorText(const std::string& path, const std::string& reason);

// ".bmp", ".jpg" or ".png".
const char* PictureExtension(PictureFormat format);

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files of a 24-bit bitmap: Windows BMP (our own code), baseline
// colour JFIF through libjpeg and PNG through libpng. A file is written whole
// under a temporary name in its folder and renamed into place, so a failure
// (no such folder, full disk) leaves no partial file. Any thread.

#include <cstdio>
#include <string>

#include "picture/Bitmap24.h"

namespace tarnwell {

enum class PictureFormat { Bmp, Jpeg, Png };

constexpr int kJpegQuality = 90;

struct PictureWriteResult {
  bool Written = false;
  std::string Reason;  // the system's or the library's own words when not written
};

// Encoders onto an open stream. False and `reason` on failure; the stream is
// left to the caller.
bool WriteBmp(std::FILE* file, const Bitmap24& bitmap, std::string& reason);
bool WriteJpeg(std::FILE* file, const Bitmap24& bitmap, int quality, std::string& reason);
bool WritePng(std::FILE* file, const Bitmap24& bitmap, std::string& reason);

// Writes `bitmap` to `path` in `format`, replacing a file of that name only
// once the new one is complete.
PictureWriteResult WritePictureFile(const Bitmap24& bitmap, PictureFormat format, const std::string& path);

// The error box text for a picture that could not be written.
std::string PictureWriteErrorText(const std::string& path, const std::string& reason);

// ".bmp", ".jpg" or ".png".
const char* PictureExtension(PictureFormat format);

}  // namespace tarnwell

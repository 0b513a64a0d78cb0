// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/PictureWriter.h"
#include "picture/UiText.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

namespace tarnwell {

namespace {

// Encodes a Bitmap24 or GreyImage as BMP, JPEG or PNG onto a stdio stream; the file functions wrap
// this in a FileWriter that is opened, written and committed in that order. An encoder that fails
// returns false and hands back a reason text, and a result counts as written only after the commit
// succeeds. Fatal errors in libjpeg and libpng come back as long jumps: the callback stores the
// message in a struct owned by the outer Write function, the compress function frees the library's
// state, and the outer function copies the message out.
void PutLe16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Lowest byte first whatever the host's byte order: 54 (0x36) is stored as 36 00 00 00.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string SystemReason(int error) { return std::strerror(error); }

// ---- JPEG: libjpeg reports errors through a callback that must not return.
struct JpegError {
  // Has to stay the first member: JpegErrorExit receives only a pointer to this manager and casts
  // it back to the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Only plain data lives in this frame, so the long jump skips no destructor.
bool CompressJpeg(std::FILE* file, const Bitmap24& bitmap, int quality, JpegError& error) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&error.manager);
  // Set after jpeg_std_error, which fills in every handler; its default error_exit would end the
  // process.
  error.manager.error_exit = JpegErrorExit;
  // Armed before jpeg_create_compress, because creation can already report an error. The first
  // pass yields 0; a jump from JpegErrorExit arrives here with 1.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(bitmap.Width());
  info.image_height = static_cast<JDIMENSION>(bitmap.Height());
  info.input_components = 3;
  // Our rows are already blue, green, red: libjpeg-turbo takes them as they are.
  info.in_color_space = JCS_EXT_BGR;
  // The defaults depend on the input colour space, so that is set first; the quality then rescales
  // the tables the defaults installed.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, so it serves as both loop counter and row
  // index.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.Row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Writes out what is still buffered, so it can fail and jump like the calls before it.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// ---- PNG: the same pattern through libpng's own jump buffer.
struct PngError {
  char message[256] = {};
};

// The struct given to png_create_write_struct comes back through png_get_error_ptr. Text beyond
// 255 characters is cut to leave room for the terminator.
[[noreturn]] void PngErrorExit(png_structp png, png_const_charp text) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", text);
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; a warning does not stop the write.
void PngWarning(png_structp, png_const_charp) {}

// `row(y)` gives row y's bytes: three per pixel (blue, green, red) or one (grey).
template <typename RowOf>
bool CompressPng(std::FILE* file, int width, int height, bool grey, RowOf row, PngError& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngErrorExit, PngWarning);
  if (png == nullptr) {
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The null test comes first, so the jump buffer is armed only when both structures exist. After
  // a jump the message is already filled by PngErrorExit.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (info == nullptr) std::snprintf(error.message, sizeof error.message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores red first, so libpng swaps each pixel as it is written; grey rows have a single
  // channel.
  if (!grey) png_set_bgr(png);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteBmp(std::FILE* file, const Bitmap24& bitmap, std::string& reason) {
  constexpr std::uint32_t kHeaders = 14 + 40;
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(bitmap.Stride()) * bitmap.Height();
  std::uint8_t header[kHeaders] = {};
  header[0] = 'B';
  header[1] = 'M';
  // Whole file size: a 760 x 500 picture has a stride of 2280, so 1,140,000 image bytes plus 54 of
  // headers give 1,140,054.
  PutLe32(header + 2, kHeaders + imageBytes);
  PutLe32(header + 10, kHeaders);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, static_cast<std::uint32_t>(bitmap.Width()));
  // A positive height: rows bottom-up.
  PutLe32(header + 22, static_cast<std::uint32_t>(bitmap.Height()));
  PutLe16(header + 26, 1);   // planes
  PutLe16(header + 28, 24);  // bits per pixel; compression 0, no palette
  PutLe32(header + 34, imageBytes);
  if (std::fwrite(header, 1, kHeaders, file) != kHeaders) {
    reason = SystemReason(errno);
    return false;
  }
  // Bitmap24 rows are already blue, green, red and padded to four bytes.
  const std::size_t stride = static_cast<std::size_t>(bitmap.Stride());
  // Row 0 is the top of the picture, so it is written last to match the bottom-up height.
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    if (std::fwrite(bitmap.Row(y), 1, stride, file) != stride) {
      reason = SystemReason(errno);
      return false;
    }
  }
  return true;
}

bool WriteJpeg(std::FILE* file, const Bitmap24& bitmap, int quality, std::string& reason) {
  JpegError error{};
  if (CompressJpeg(file, bitmap, quality, error)) return true;
  reason = error.message;
  return false;
}

bool WritePng(std::FILE* file, const Bitmap24& bitmap, std::string& reason) {
  PngError error;
  if (CompressPng(file, bitmap.Width(), bitmap.Height(), false, [&](int y) { return bitmap.Row(y); }, error))
    return true;
  reason = error.message;
  return false;
}

bool WriteGreyPng(std::FILE* file, const GreyImage& image, std::string& reason) {
  // Rows are taken from Levels by offset alone, so the size must match exactly: 4 x 3 needs 12
  // levels, and row 2 starts at 8. Widening before multiplying keeps the product from overflowing
  // int.
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Levels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)) {
    reason = "empty picture";
    return false;
  }
  PngError error;
  const std::uint8_t* first = image.Levels.data();
  const std::size_t width = static_cast<std::size_t>(image.Width);
  auto row = [&](int y) { return first + static_cast<std::size_t>(y) * width; };
  if (CompressPng(file, image.Width, image.Height, true, row, error)) return true;
  reason = error.message;
  return false;
}

PictureWriteResult WriteGreyPngFile(const GreyImage& image, const std::string& path, FileWriter::Naming naming) {
  PictureWriteResult result;
  FileWriter writer;
  if (!writer.Open(path, naming)) {
    result.Reason = writer.Reason();
    return result;
  }
  if (!WriteGreyPng(writer.Stream(), image, result.Reason)) return result;  // the writer removes its temporary
  if (!writer.Commit()) {
    result.Reason = writer.Reason();
    return result;
  }
  result.Written = true;
  result.Path = writer.Path();
  return result;
}

PictureWriteResult WritePictureFile(const Bitmap24& bitmap, PictureFormat format, const std::string& path,
                                    FileWriter::Naming naming) {
  PictureWriteResult result;
  FileWriter writer;
  if (!writer.Open(path, naming)) {
    result.Reason = writer.Reason();
    return result;
  }
  // Stays false for a format outside the enum, which then ends as a write error instead of
  // committing an empty file.
  bool written = false;
  switch (format) {
    case PictureFormat::Bmp: written = WriteBmp(writer.Stream(), bitmap, result.Reason); break;
    case PictureFormat::Jpeg: written = WriteJpeg(writer.Stream(), bitmap, kJpegQuality, result.Reason); break;
    case PictureFormat::Png: written = WritePng(writer.Stream(), bitmap, result.Reason); break;
  }
  if (!written) {
    // Keeps the brackets in PictureWriteErrorText from ending up empty.
    if (result.Reason.empty()) result.Reason = "write error";
    return result;  // the writer removes its temporary
  }
  if (!writer.Commit()) {
    result.Reason = writer.Reason();
    return result;
  }
  result.Written = true;
  result.Path = writer.Path();
  return result;
}

std::string PictureWriteErrorText(const std::string& path, const std::string& reason) {
  return UiText::tr("画像ファイルを保存できませんでした。") + "\n" + path + "\n(" + reason + ")";
}

const char* PictureExtension(PictureFormat format) {
  switch (format) {
    case PictureFormat::Bmp: return ".bmp";
    case PictureFormat::Jpeg: return ".jpg";
    case PictureFormat::Png: return ".png";
  }
  // Reached only by a value outside the enum; callers still get a valid string.
  return "";
}

}  // namespace tarnwell

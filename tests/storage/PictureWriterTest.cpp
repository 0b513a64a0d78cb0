// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/PictureWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "support/ImageReadBack.h"
#include "support/FileSizeLimit.h"

using tarnwell::test::FileSizeLimit;

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Checks WritePictureFile for BMP, JPEG and PNG, both when it succeeds and when it fails. Good
// output is compared byte by byte with a hand-made BMP, read back through a separate reader, and
// decoded with libjpeg to inspect the header and the pixels. The failure tests run once per format
// and check that an earlier file survives, that no partial file stays behind and that the reason
// is reported. The tests work in a folder of their own, emptied here at the start, so a listing of
// it shows just what the writer left.
fs::path ScratchFolder() {
  const fs::path folder = fs::path(::testing::TempDir()) /
                          ("writer-" + std::to_string(::getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Returns the whole file. One that cannot be opened gives an empty vector, so a comparison fails
// instead of throwing.
std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory iterator promises no order, so the names are sorted before they are compared with a
// fixed list.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A smooth colour picture (what JPEG is made for) with a few hard edges.
Bitmap24 TestPicture(int width, int height) {
  // Red rises from left to right and green from top to bottom, so a mirrored or flipped picture
  // does not match. Blue jumps from 40 to 200 at half the width, which makes the hard edge.
  Bitmap24 b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The ramp ends at exactly 255: with width 37, x = 18 gives 255 * 18 / 36 = 127 and x = 36
      // gives 255. For a width of 1 the divisor would be 0, so max raises it to 1 and red stays 0.
      const auto r = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
      const auto g = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
      const auto bl = static_cast<std::uint8_t>(x < width / 2 ? 40 : 200);
      // Rows hold three bytes per pixel in the order blue, green, red.
      std::uint8_t* p = b.Row(y) + 3 * x;
      p[0] = bl;
      p[1] = g;
      p[2] = r;
    }
  }
  return b;
}

// Four different corner colours make a swapped channel, row or column show up in the bytes.
TEST(BmpWriter, BytesOfAHandMadeTwoByTwo) {
  Bitmap24 b(2, 2);
  auto set = [&](int x, int y, Rgb c) {
    std::uint8_t* p = b.Row(y) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  };
  set(0, 0, {255, 0, 0});      // top left red
  set(1, 0, {0, 255, 0});      // top right green
  set(0, 1, {0, 0, 255});      // bottom left blue
  set(1, 1, {255, 255, 255});  // bottom right white
  const fs::path folder = ScratchFolder();
  const fs::path path = folder / "two.bmp";
  ASSERT_TRUE(WritePictureFile(b, PictureFormat::Bmp, path.string()).Written);

  // The pixels start at 14 + 40 = 54. A row has 2 * 3 = 6 bytes and is padded to 8, a multiple of
  // four, so two rows take 16 and the file 54 + 16 = 70.
  const std::vector<std::uint8_t> expected = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size 70, pixels at 54
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,            // info header: 40 bytes, 2 x 2 (bottom-up)
      1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,           // 1 plane, 24 bits, uncompressed, 16 bytes of pixels
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolution, no palette
      255, 0, 0, 255, 255, 255, 0, 0,                  // bottom row first: blue, white, padding
      0, 0, 255, 0, 255, 0, 0, 0,                      // then the top row: red, green, padding
  };
  EXPECT_EQ(FileBytes(path), expected);
  fs::remove_all(folder);
}

// Odd widths need row padding; an independent reader must see our pixels.
// ImageMagick calls a BMP with the 40-byte info header "BMP3".
TEST(PictureFiles, ReadBackByAnotherReader) {
  // Name is the format as the reader reports it. MaxMeanDifference is 0 for the lossless formats
  // and allows JPEG some loss.
  struct Case {
    PictureFormat Format;
    const char* Name;
    int Width;
    int Height;
    double MaxMeanDifference;
  };
  const fs::path folder = ScratchFolder();
  // Width 37 gives 111 bytes a row and needs one byte of BMP padding, while 760 gives 2280 and
  // needs none. The small JPEG is allowed more loss because the hard edge takes a larger share of
  // 37 columns than of 1140.
  for (const Case c : {Case{PictureFormat::Bmp, "BMP3", 37, 23, 0.0}, Case{PictureFormat::Bmp, "BMP3", 760, 500, 0.0},
                       Case{PictureFormat::Png, "PNG", 37, 23, 0.0}, Case{PictureFormat::Png, "PNG", 1, 1500, 0.0},
                       Case{PictureFormat::Jpeg, "JPEG", 37, 23, 4.0},
                       Case{PictureFormat::Jpeg, "JPEG", 1140, 750, 2.0}}) {
    SCOPED_TRACE(testing::Message() << c.Name << " " << c.Width << "x" << c.Height);
    const Bitmap24 b = TestPicture(c.Width, c.Height);
    // The extension brings its own dot. Two sizes share each name, so the second write must
    // replace the first, and six cases leave three files.
    const fs::path path = folder / (std::string("picture") + PictureExtension(c.Format));
    const PictureWriteResult result = WritePictureFile(b, c.Format, path.string());
    ASSERT_TRUE(result.Written) << result.Reason;
    const test::ReadBackImage image = test::ReadImageBack(path.string());
    ASSERT_TRUE(image.Ok) << image.Error;
    EXPECT_EQ(image.Format, c.Name);
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    EXPECT_LE(test::MeanDifference(image, b), c.MaxMeanDifference);
  }
  // Nothing but the pictures: the temporary names are gone.
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"picture.bmp", "picture.jpg", "picture.png"}));
  fs::remove_all(folder);
}

TEST(JpegWriter, BaselineColourJfif) {
  const fs::path folder = ScratchFolder();
  const fs::path path = folder / "chart.jpg";
  const Bitmap24 b = TestPicture(301, 199);
  ASSERT_TRUE(WritePictureFile(b, PictureFormat::Jpeg, path.string()).Written);

  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  // The error manager must be in place before jpeg_create_decompress, which already reports its
  // own failures through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  // The fields checked below are filled in by jpeg_read_header.
  ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
  EXPECT_TRUE(info.saw_JFIF_marker);
  EXPECT_FALSE(info.progressive_mode);
  EXPECT_EQ(info.num_components, 3);
  EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
  EXPECT_EQ(info.image_width, 301u);
  EXPECT_EQ(info.image_height, 199u);
  // Baseline: 8-bit samples and Huffman tables of the standard kind.
  EXPECT_EQ(info.data_precision, 8);
  EXPECT_FALSE(info.arith_code);

  // jpeg_read_header sets a default output colour space, so this has to come after it and before
  // jpeg_start_decompress. BGR matches the byte order of the bitmap's rows.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  std::vector<std::uint8_t> row(3 * 301);
  double sum = 0.0;
  while (info.output_scanline < info.output_height) {
    // Reading a scanline advances output_scanline, so the row number is taken before the call.
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int i = 0; i < 3 * 301; ++i) sum += std::abs(row[i] - b.Row(y)[i]);
  }
  // libjpeg accepts this call only after the last scanline has been read, which the loop above
  // ensures.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  // The mean is taken over the 3 * 301 * 199 = 179697 channel values.
  EXPECT_LT(sum / (3.0 * 301 * 199), 2.0);
  // The SOF0 marker: baseline DCT.
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  // In coded JPEG data a 0xFF byte is followed by 0x00 or a restart marker, so this pair cannot
  // turn up there by chance.
  const std::uint8_t sof0[] = {0xFF, 0xC0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(sof0), std::end(sof0)), bytes.end());
  fs::remove_all(folder);
}

class PictureWriteFailure : public ::testing::TestWithParam<PictureFormat> {};

TEST_P(PictureWriteFailure, FullDiskLeavesTheOldFileAndNoPartialOne) {
  const fs::path folder = ScratchFolder();
  const fs::path path = folder / "chart.out";
  // The temporary stream is closed at the end of this statement, so the 19 bytes are on file
  // before the limit applies.
  std::ofstream(path) << "the earlier picture";
  // Noise: no format packs it below the limit.
  Bitmap24 b(1500, 1000);
  // A fixed seed gives the same noise on every run: 1500 * 1000 * 3 = 4500000 bytes of it, against
  // a limit of 20000.
  std::mt19937 random(3);
  for (int y = 0; y < b.Height(); ++y) {
    for (int i = 0; i < 3 * b.Width(); ++i) b.Row(y)[i] = static_cast<std::uint8_t>(random());
  }
  // The result is declared outside the block so that the limit ends with the block, before the
  // checks run.
  PictureWriteResult result;
  {
    FileSizeLimit limit(20000);
    result = WritePictureFile(b, GetParam(), path.string());
  }
  EXPECT_FALSE(result.Written);
  EXPECT_FALSE(result.Reason.empty());
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"chart.out"});
  // 19 is the length of the text written above, so the earlier file was neither replaced nor cut
  // short.
  EXPECT_EQ(fs::file_size(path), 19u);
  fs::remove_all(folder);
}

// The scratch folder exists but its subfolder does not. The writer must report the system's own
// text and must not create the folder.
TEST_P(PictureWriteFailure, MissingFolderIsReportedWithTheFileName) {
  const fs::path folder = ScratchFolder();
  const std::string path = (folder / "gone" / "chart.out").string();
  const PictureWriteResult result = WritePictureFile(TestPicture(8, 8), GetParam(), path);
  EXPECT_FALSE(result.Written);
  EXPECT_EQ(result.Reason, "No such file or directory");
  const std::string text = PictureWriteErrorText(path, result.Reason);
  EXPECT_NE(text.find(path), std::string::npos);
  EXPECT_NE(text.find(result.Reason), std::string::npos);
  EXPECT_TRUE(FolderEntries(folder).empty());
  fs::remove_all(folder);
}

// The test names use the extension without its dot, since GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Formats, PictureWriteFailure,
                         ::testing::Values(PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Png),
                         [](const auto& info) { return std::string(PictureExtension(info.param) + 1); });

}  // namespace
}  // namespace tarnwell

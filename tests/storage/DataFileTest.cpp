// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/DataFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tarnwell {
namespace {

// Runs WriteDataFile and ReadDataFile over real C streams and checks both the raw bytes and what
// lands in the LineStore and the PictureHeader. Pictures written from a patterned store are
// checked byte by byte, then read into a second store that is full of other data. Hand-built byte
// vectors feed the reader with header values, an older layout and damaged input. A stream has one
// position for both directions, so it is rewound between writing and reading. The File handle
// closes each stream, which also deletes the temporary ones.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A picture whose every byte depends on its row and column, so that a line
// written to the wrong place or a shifted byte shows.
void FillPattern(LineStore& store, int seed) {
  for (int r = 0; r < kStoreRows; ++r) {
    std::uint8_t* row = store.Row(r);
    for (int j = 0; j < kStoreColumns; ++j) row[j] = static_cast<std::uint8_t>(r * 7 + j * 13 + seed);
  }
}

std::vector<std::uint8_t> Contents(std::FILE* f) {
  // Besides going back to the start, the rewind is what C requires between writing to a stream and
  // reading from it. The position is at the end afterwards, so a caller that wants to read again
  // has to rewind once more.
  std::rewind(f);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

// The stream comes back rewound, ready for the reader. An empty vector gives an empty file, which
// the EmptyFile case needs.
File FileWith(const std::vector<std::uint8_t>& bytes) {
  File f(std::tmpfile());
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  std::rewind(f.get());
  return f;
}

// The line count is passed as its two stored bytes, not as a number, so that cases can ask for
// counts beyond the store.
std::vector<std::uint8_t> CurrentHeader(std::uint8_t colour, std::uint8_t invert, std::uint8_t high,
                                        std::uint8_t low, const char* magic = "OrvFax2") {
  std::vector<std::uint8_t> b(11);
  // Seven characters without the terminating null; the colour byte follows directly. Another magic
  // must have at least seven characters.
  std::memcpy(b.data(), magic, 7);
  b[7] = colour;
  b[8] = invert;
  b[9] = high;
  b[10] = low;
  return b;
}

// Keeps each percentage in call order and counts the event calls, so a test can compare the whole
// course of the bar and not just its end.
class RecordingProgress : public Progress {
 public:
  void Show(std::string_view) override {}
  void SetText(std::string_view) override {}
  void Step(int percent) override { Steps.push_back(percent); }
  void LetEventsThrough() override { ++EventCalls; }
  void Close() override {}
  std::vector<int> Steps;
  int EventCalls = 0;
};

// The two count bytes are digits to base 255, not 256: count = high * 255 + low. So 254 is stored
// as 0, 254, but 255 as 1, 0, and 1000 as 3, 235 (3 * 255 + 235). The expected bytes are spelled
// out in the table so that the writer is not checked with its own arithmetic.
struct RoundTripCase {
  int LineCount;
  std::int32_t ColourType;
  bool Invert;
  std::uint8_t CountHigh;
  std::uint8_t CountLow;
};

class DataFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(DataFileRoundTrip, WritesHeaderAndLinesAndReadsThemBack) {
  const RoundTripCase c = GetParam();
  auto source = std::make_unique<LineStore>();
  FillPattern(*source, 1);
  SilentProgress progress;
  File f(std::tmpfile());
  ASSERT_EQ(WriteDataFile(f.get(), *source, {c.LineCount, c.ColourType, c.Invert}, 100, progress),
            WriteResult::Written);

  const std::vector<std::uint8_t> bytes = Contents(f.get());
  // Eleven header bytes and 1500 per counted line: the file holds the received lines, not the
  // whole store, and nothing after them.
  ASSERT_EQ(bytes.size(), 11u + 1500u * c.LineCount);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "OrvFax2");
  EXPECT_EQ(bytes[7], static_cast<std::uint8_t>(c.ColourType));
  EXPECT_EQ(bytes[8], c.Invert ? 1 : 0);
  EXPECT_EQ(bytes[9], c.CountHigh);
  EXPECT_EQ(bytes[10], c.CountLow);

  // Read into a store full of other data: lines past the count must come back zero.
  auto target = std::make_unique<LineStore>();
  // Seed 99 against seed 1 puts each byte 98 away from the source, so a line that the reader left
  // alone cannot pass for one it loaded.
  FillPattern(*target, 99);
  // Start values that no case expects, so each field must really be set by the reader.
  PictureHeader header{7, 9, !c.Invert};
  std::rewind(f.get());
  ASSERT_EQ(ReadDataFile(f.get(), *target, header, progress), ReadResult::Loaded);
  EXPECT_EQ(header.LineCount, c.LineCount);
  EXPECT_EQ(header.ColourType, c.ColourType);
  EXPECT_EQ(header.ColourInvert, c.Invert);
  for (int r = 0; r < kStoreRows; ++r) {
    if (r < c.LineCount) {
      ASSERT_EQ(std::memcmp(target->Row(r), source->Row(r), kStoreColumns), 0) << "row " << r;
    } else {
      const std::vector<std::uint8_t> zero(kStoreColumns, 0);
      ASSERT_EQ(std::memcmp(target->Row(r), zero.data(), kStoreColumns), 0) << "row " << r;
    }
  }
}

// The counts sit where the encoding changes: no lines, the last count with a zero high byte, the
// first with a one, and the two largest. 2280 is as many lines as the store has rows, so no row is
// left to clear.
INSTANTIATE_TEST_SUITE_P(Counts, DataFileRoundTrip,
                         ::testing::Values(RoundTripCase{0, 0, false, 0, 0},      // 11-byte file
                                           RoundTripCase{1, 2, true, 0, 1},
                                           RoundTripCase{254, 3, false, 0, 254},
                                           RoundTripCase{255, 0, true, 1, 0},
                                           RoundTripCase{1000, 2, false, 3, 235},
                                           RoundTripCase{2279, 3, true, 8, 239},  // a full store
                                           RoundTripCase{2280, 0, false, 8, 240}));

TEST(DataFile, EmptyPictureIsElevenBytes) {
  LineStore store;
  SilentProgress progress;
  File f(std::tmpfile());
  ASSERT_EQ(WriteDataFile(f.get(), store, {0, 2, true}, 100, progress), WriteResult::Written);
  const std::vector<std::uint8_t> expected = {'O', 'r', 'v', 'F', 'a', 'x', '2', 2, 1, 0, 0};
  EXPECT_EQ(Contents(f.get()), expected);
}

// The colour type is a 32-bit number but has one byte in the file: 0x103 is 259, and 259 - 256
// leaves 3.
TEST(DataFile, ColourTypeUsesLowByte) {
  LineStore store;
  SilentProgress progress;
  File f(std::tmpfile());
  ASSERT_EQ(WriteDataFile(f.get(), store, {0, 0x103, false}, 100, progress), WriteResult::Written);
  EXPECT_EQ(Contents(f.get())[7], 3);
}

TEST(DataFile, ProgressEvery114LinesAtTheGivenScale) {
  LineStore store;
  File f(std::tmpfile());
  RecordingProgress progress;
  ASSERT_EQ(WriteDataFile(f.get(), store, {2279, 0, false}, 50, progress), WriteResult::Written);
  std::vector<int> expected;
  for (int r = 0; r < 2279; r += 114) expected.push_back(50 * r / 2280);
  EXPECT_EQ(progress.Steps, expected);
  EXPECT_EQ(progress.EventCalls, 2279);  // once per line, not per byte
}

struct HeaderByteCase {
  std::uint8_t Colour;
  std::uint8_t Invert;
  std::int32_t ColourType;
  bool ColourInvert;
};

class DataFileHeaderBytes : public ::testing::TestWithParam<HeaderByteCase> {};

// A header with count zero is a complete file, so the colour bytes can be tested without any
// lines. Colour 1 is turned into 3, while other values pass through, even 7.
TEST_P(DataFileHeaderBytes, MapToColourSettings) {
  const HeaderByteCase c = GetParam();
  File f = FileWith(CurrentHeader(c.Colour, c.Invert, 0, 0));
  LineStore store;
  PictureHeader header;
  SilentProgress progress;
  ASSERT_EQ(ReadDataFile(f.get(), store, header, progress), ReadResult::Loaded);
  EXPECT_EQ(header.ColourType, c.ColourType);
  EXPECT_EQ(header.ColourInvert, c.ColourInvert);
}

INSTANTIATE_TEST_SUITE_P(Values, DataFileHeaderBytes,
                         ::testing::Values(HeaderByteCase{1, 0, 3, false},  // retired colour map
                                           HeaderByteCase{2, 1, 2, true},
                                           HeaderByteCase{0, 2, 0, false},  // only 1 means inverted
                                           HeaderByteCase{3, 255, 3, false},
                                           HeaderByteCase{7, 1, 7, true}));

// The older layout has a magic with a space in it, colour and invert, but no line count. Its size
// is fixed: 9 bytes, then 2280 lines of 2000 bytes, 4560009 in all.
std::vector<std::uint8_t> OlderFile(std::uint8_t colour, std::uint8_t invert) {
  std::vector<std::uint8_t> b = {'O', 'r', 'v', ' ', 'F', 'a', 'x', colour, invert};
  b.resize(9 + 2280u * 2000u);
  for (std::size_t n = 9; n < b.size(); ++n) b[n] = static_cast<std::uint8_t>((n - 9) * 3 / 7);
  const std::uint8_t firstLine[] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::memcpy(b.data() + 9, firstLine, sizeof firstLine);
  return b;
}

TEST(DataFile, OlderGenerationDropsEveryFourthLevel) {
  const std::vector<std::uint8_t> bytes = OlderFile(1, 1);
  ASSERT_EQ(bytes.size(), 4560009u);
  File f = FileWith(bytes);
  auto store = std::make_unique<LineStore>();
  PictureHeader header{55, 0, false};
  SilentProgress progress;
  ASSERT_EQ(ReadDataFile(f.get(), *store, header, progress), ReadResult::Loaded);
  // With no count in the file the reader reports zero, although all 2280 lines are filled. The 55
  // set before shows that it is written and not left over.
  EXPECT_EQ(header.LineCount, 0);
  EXPECT_EQ(header.ColourType, 3);
  EXPECT_TRUE(header.ColourInvert);

  const std::uint8_t expected[] = {20, 30, 40, 60, 70, 80};
  EXPECT_EQ(std::memcmp(store->Row(0), expected, sizeof expected), 0);
  // Line byte 3m + j holds input byte 4m + j + 1, on every line to the last.
  for (int r : {1, 1139, 2279}) {
    // Input lines are 2000 bytes apart and store rows 1500, since each group of four gives three.
    // A reader that advanced by the wrong length would drift, which the middle and the last line
    // bring out.
    const std::uint8_t* in = bytes.data() + 9 + static_cast<std::size_t>(r) * 2000;
    for (int m = 0; m < 500; ++m) {
      for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(store->Row(r)[3 * m + j], in[4 * m + j + 1]) << "row " << r << " m " << m;
      }
    }
  }
}

struct RefusalCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  ReadResult Expected;
};

// The filler 0x5A stands in for line data; its content does not matter, its length decides whether
// the count in the header is met.
std::vector<std::uint8_t> WithLines(std::vector<std::uint8_t> head, std::size_t lineBytes) {
  head.resize(head.size() + lineBytes, 0x5A);
  return head;
}

// Each case is meant to fail for one reason, so the rest of its bytes are in order.
// CountJustPastStore says 8 * 255 + 241 = 2281 and brings all 2281 lines, which leaves the count
// as the ground for refusal. EndsInsideLines promises 10 lines and stops 700 bytes into the tenth.
std::vector<RefusalCase> RefusalCases() {
  std::vector<std::uint8_t> older = OlderFile(0, 0);
  // One byte short of the fixed size is enough to be truncated.
  older.pop_back();
  std::vector<std::uint8_t> bitmap = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
  return {
      {"ChangedMagic", WithLines(CurrentHeader(0, 0, 0, 2, "OrvFax3"), 3000), ReadResult::Foreign},
      {"BitmapFile", bitmap, ReadResult::Foreign},
      {"ShorterThanMagic", {'O', 'r', 'v'}, ReadResult::Foreign},
      {"EmptyFile", {}, ReadResult::Foreign},
      {"CountJustPastStore", WithLines(CurrentHeader(0, 0, 8, 241), 2281u * 1500u), ReadResult::Foreign},
      {"CountFromGarbage", WithLines(CurrentHeader(0, 0, 255, 255), 3000), ReadResult::Foreign},
      {"EndsInsideHeader", {'O', 'r', 'v', 'F', 'a', 'x', '2', 0, 0}, ReadResult::Truncated},
      {"EndsInsideLines", WithLines(CurrentHeader(2, 1, 0, 10), 9u * 1500u + 700u), ReadResult::Truncated},
      {"OlderEndsEarly", older, ReadResult::Truncated},
  };
}

class DataFileRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The store is compared as a whole with a twin of the same pattern. A reader that put lines into
// the store as they arrived would fail on EndsInsideLines, where nine good lines come before the
// end of the file.
TEST_P(DataFileRefusal, LeavesStoreAndHeaderUntouched) {
  const RefusalCase& c = GetParam();
  File f = FileWith(c.Bytes);
  auto store = std::make_unique<LineStore>();
  FillPattern(*store, 5);
  auto before = std::make_unique<LineStore>();
  FillPattern(*before, 5);
  PictureHeader header{123, 2, true};
  SilentProgress progress;
  EXPECT_EQ(ReadDataFile(f.get(), *store, header, progress), c.Expected);
  EXPECT_EQ(std::memcmp(store->Data(), before->Data(), static_cast<std::size_t>(kStoreRows) * kStoreColumns), 0);
  EXPECT_EQ(header.LineCount, 123);
  EXPECT_EQ(header.ColourType, 2);
  EXPECT_TRUE(header.ColourInvert);
}

INSTANTIATE_TEST_SUITE_P(Damaged, DataFileRefusal, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DataFile, WriteFailuresAreReported) {
  auto store = std::make_unique<LineStore>();
  SilentProgress progress;
  // A full device: the stream accepts the bytes into its buffer, the flush fails.
  File full(std::fopen("/dev/full", "wb"));
  // The device is found on Linux; where it cannot be opened this part is passed over.
  if (full) {
    EXPECT_EQ(WriteDataFile(full.get(), *store, {100, 0, false}, 100, progress), WriteResult::WriteFailed);
    // Eleven bytes fit into the stream's buffer, so here the failure shows at the flush and not at
    // a write.
    File emptyFull(std::fopen("/dev/full", "wb"));
    EXPECT_EQ(WriteDataFile(emptyFull.get(), *store, {0, 0, false}, 100, progress), WriteResult::WriteFailed);
  }
  // A stream opened for reading refuses every byte.
  const std::string path = ::testing::TempDir() + "datafile-readonly-" + std::to_string(::getpid()) + ".orv";
  { File w(std::fopen(path.c_str(), "wb")); }
  File readOnly(std::fopen(path.c_str(), "rb"));
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(WriteDataFile(readOnly.get(), *store, {3, 0, false}, 100, progress), WriteResult::WriteFailed);
  // A count the store cannot hold writes nothing.
  File f(std::tmpfile());
  // One more than the 2280 rows, then a negative count. Both must be refused before the header
  // goes out, as the empty file afterwards proves.
  EXPECT_EQ(WriteDataFile(f.get(), *store, {2281, 0, false}, 100, progress), WriteResult::WriteFailed);
  EXPECT_EQ(WriteDataFile(f.get(), *store, {-1, 0, false}, 100, progress), WriteResult::WriteFailed);
  EXPECT_TRUE(Contents(f.get()).empty());
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarnwell

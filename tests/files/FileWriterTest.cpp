// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileWriter.h"
#include "files/PlainFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Runs the file writer and the plain-file openers against real files in a folder that belongs to
// one test alone. A typical test opens a writer on a target, puts text into its stream, then
// commits, fails or drops it. It then reads the folder back, both the contents and the full list
// of names, so a temporary left behind shows up as an extra name.
class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) /
             ("writer-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run whose process id came round again could have left files here, and these would
    // upset the checks on Names().
    fs::remove_all(folder);
    // Parameterised tests have a slash in their name, as in "NeverReplaceAnExistingFile/0", so the
    // path can be two levels deep.
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // A file that cannot be opened reads as an empty string, so a missing target fails the
  // comparison instead of throwing.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary: it is flushed and closed at the end of the statement, before the
  // caller goes on.
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Sorted because directory iteration has no fixed order. Subfolders and FIFOs are listed too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes `text` through a writer; the result of Commit.
  static bool WriteThrough(FileWriter& writer, const std::string& text) {
    // A short write is not noticed here; Commit has to report it.
    std::fwrite(text.data(), 1, text.size(), writer.Stream());
    return writer.Commit();
  }

  fs::path folder;
};

TEST_F(FileWriterTest, ReplaceWritesTheWholeFileAndLeavesNoTemporary) {
  const fs::path target = folder / "chart.orv";
  Write(target, std::string(5000, 'z'));  // longer than the new text: no tail may stay
  FileWriter writer;
  ASSERT_TRUE(writer.Open(target.string()));
  // Until the commit the old file stands as it was.
  std::fputs("new", writer.Stream());
  EXPECT_EQ(Read(target), std::string(5000, 'z'));
  ASSERT_TRUE(writer.Commit()) << writer.Reason();
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(writer.Path(), target.string());
  EXPECT_EQ(Names(), std::vector<std::string>{"chart.orv"});
  // Not private: the usual mode of a new file.
  EXPECT_NE(fs::status(target).permissions() & fs::perms::group_read, fs::perms::none);
}

// The names present before the writer opens, and the name it must end up with when asked for
// 202403081530.orv.
struct UniqueCase {
  std::vector<const char*> existing;
  const char* expected;
};

class UniqueNames : public FileWriterTest, public ::testing::WithParamInterface<UniqueCase> {};

TEST_P(UniqueNames, NeverReplaceAnExistingFile) {
  for (const char* name : GetParam().existing) Write(folder / name, "earlier");
  FileWriter writer;
  ASSERT_TRUE(writer.Open((folder / "202403081530.orv").string(), FileWriter::Naming::Unique));
  ASSERT_TRUE(WriteThrough(writer, "picture")) << writer.Reason();
  EXPECT_EQ(writer.Path(), (folder / GetParam().expected).string());
  EXPECT_EQ(Read(folder / GetParam().expected), "picture");
  for (const char* name : GetParam().existing) EXPECT_EQ(Read(folder / name), "earlier") << name;
  // The earlier files plus the one new picture.
  EXPECT_EQ(Names().size(), GetParam().existing.size() + 1) << "a temporary was left";
}

INSTANTIATE_TEST_SUITE_P(
    Taken, UniqueNames,
    ::testing::Values(UniqueCase{{}, "202403081530.orv"}, UniqueCase{{"202403081530.orv"}, "202403081530-2.orv"},
                      UniqueCase{{"202403081530.orv", "202403081530-2.orv"}, "202403081530-3.orv"},
                      // Only the exact name counts as taken.
                      UniqueCase{{"202403081530.bmp", "202403081530-3.orv"}, "202403081530.orv"}));

TEST_F(FileWriterTest, FailedWriteKeepsTheOldFileAndLeavesNothing) {
  const fs::path target = folder / "chart.orv";
  Write(target, "keep");
  FileWriter writer;
  ASSERT_TRUE(writer.Open(target.string()));
  {
    // The limit covers the write and the commit, 100000 bytes against 10000, and ends with this
    // block.
    test::FileSizeLimit limit(10000);  // a full disk
    EXPECT_FALSE(WriteThrough(writer, std::string(100000, 'x')));
  }
  EXPECT_FALSE(writer.Reason().empty());
  EXPECT_EQ(Read(target), "keep");
  // The writer is still alive here, so the failed commit itself must have cleaned up, not the
  // destructor.
  EXPECT_EQ(Names(), std::vector<std::string>{"chart.orv"});
}

TEST_F(FileWriterTest, TargetsThatCannotBeWrittenAreRefusedAtOpen) {
  fs::create_directories(folder / "inside");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const fs::path& target : {folder / "missing" / "x.orv", folder / "inside", folder / "fifo"}) {
    SCOPED_TRACE(target.string());
    FileWriter writer;
    EXPECT_FALSE(writer.Open(target.string()));
    EXPECT_FALSE(writer.Reason().empty());
    EXPECT_EQ(writer.Stream(), nullptr);
    // Committing after a refused Open must fail quietly, with no stream to work on.
    EXPECT_FALSE(writer.Commit());
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "inside"}));
}

// Open has to succeed first, so that the failure can only come from the later steps.
TEST_F(FileWriterTest, AFolderThatVanishedBeforeTheCommitFailsIt) {
  fs::create_directories(folder / "out");
  FileWriter writer;
  ASSERT_TRUE(writer.Open((folder / "out" / "x.orv").string(), FileWriter::Naming::Unique));
  std::fputs("picture", writer.Stream());
  fs::remove_all(folder / "out");
  EXPECT_FALSE(writer.Commit());
  EXPECT_FALSE(writer.Reason().empty());
}

TEST_F(FileWriterTest, AnAbandonedWriterLeavesNothing) {
  {
    // The inner block destroys the writer without a Commit before the folder is listed.
    FileWriter writer;
    ASSERT_TRUE(writer.Open((folder / "a.bmp").string()));
    std::fputs("half", writer.Stream());
  }
  EXPECT_TRUE(Names().empty());
}

TEST(NumberedName, KeepsFolderAndExtension) {
  EXPECT_EQ(NumberedName("out/202403081530.orv", 2), "out/202403081530-2.orv");
  // The number goes in front of the extension, and digits already in the name stay: 12 gives
  // "-001-12", not a changed "-001".
  EXPECT_EQ(NumberedName("stdin-001.png", 12), "stdin-001-12.png");
  EXPECT_EQ(NumberedName("plain", 3), "plain-3");
}

TEST_F(FileWriterTest, PlainFilesOpenAndEverythingElseIsRefusedAtOnce) {
  Write(folder / "file.orv", "OrvFax2");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_directories(folder / "inside");
  std::string reason;
  std::FILE* file = OpenPlainStream((folder / "file.orv").string(), reason);
  ASSERT_NE(file, nullptr) << reason;
  // Seven bytes are read into eight zeroed ones, which leaves the terminator the string comparison
  // needs.
  char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 7, file), 7u);
  EXPECT_STREQ(magic, "OrvFax2");
  std::fclose(file);
  // A FIFO without a writer would block an ordinary open forever.
  for (const std::string& path : {(folder / "fifo").string(), (folder / "inside").string(), std::string("/dev/null"),
                                 (folder / "missing").string()}) {
    SCOPED_TRACE(path);
    // Cleared so that each path must supply its own reason.
    reason.clear();
    EXPECT_EQ(OpenPlainFile(path, reason), -1);
    EXPECT_FALSE(reason.empty());
  }
}

}  // namespace
}  // namespace tarnwell

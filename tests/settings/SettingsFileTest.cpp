// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "settings/SettingsFile.h"

namespace tarnwell {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  // The process id keeps apart test programs that run side by side, and the counter keeps apart
  // the folders within one program. An earlier process may have had the same id, so whatever lies
  // at that path is removed first.
  TempDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("tarnwell-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // The error_code form of remove_all reports a file system error instead of throwing it, which
  // matters in a destructor: an exception leaving it would end the test program. A folder that
  // cannot be removed stays behind.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty text, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces what the file held. The stream closes at the end of the function, so the text is in
// place when the code under test reads it. The folder must exist already, since a failed open is
// not reported here.
void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

}  // namespace

// Readable failures: every field by name.
void PrintTo(const StoredSettings& s, std::ostream* os) {
  *os << "{folder \"" << (s.WorkFolder.size() > 60 ? s.WorkFolder.substr(0, 60) + "..." : s.WorkFolder)
      << "\" thre " << s.SyncLevelThreshold << " full " << s.FullLockReleaseCount << " lock " << s.LockCount
      << " limit " << s.SyncDetectLimit << " range " << s.SyncCaptureRange << " tone " << s.ToneDetectTime
      << " rpm " << s.RpmIndex << " syn " << s.SyncLengthIndex << " dev " << s.WaveDeviceIndex << " x " << s.FormX
      << " y " << s.FormY << " cycle " << s.RestartSweepAtEnd << " robust " << s.RobustReception << " source \""
      << s.SourceName << "\" udp " << s.UdpInput << " \"" << s.UdpAddress << "\" " << s.UdpRateHz << " Hz}";
}

namespace {

// ---- reading: text of the file -> loaded values ---------------------------

struct LoadCase {
  const char* name;
  std::string text;
  std::function<void(StoredSettings&)> expect;  // changes from the defaults
};

// GoogleTest finds this through the namespace of LoadCase, so the two must stay together. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, GivesExpectedValues) {
  const LoadCase& c = GetParam();
  StoredSettings expected;
  // An empty std::function throws when called, so cases with nullptr skip it and expect the plain
  // defaults. The whole struct is compared, so a case also fails when a value it does not name has
  // changed.
  if (c.expect) c.expect(expected);
  EXPECT_EQ(ParseSettings(c.text), expected);
}

// A number that cannot be read or does not fit an int leaves the default, while a readable one
// outside the range of a detail setting is held at the nearer end: LReSycn=0x7fffffff gives 50,
// but 0x80000000 gives the default 10. Outside their ranges rpm, syn and RigPort go back to the
// default instead. The text with zero bytes needs its s suffix, because a plain literal would end
// at the first zero.
const LoadCase kLoadCases[] = {
    {"Empty", "", nullptr},
    {"HexLower", "[Sync]\nSync2Thre=0x40\n", [](StoredSettings& s) { s.SyncLevelThreshold = 64; }},
    {"HexUpper", "[Sync]\nSync2Thre=0X40\n", [](StoredSettings& s) { s.SyncLevelThreshold = 64; }},
    {"HexPrefixAlone", "[Sync]\nSync2Thre=0x\n", nullptr},
    {"HexBadDigit", "[Sync]\nSync2Thre=0x4G\n", nullptr},
    {"HexSigned", "[Sync]\nSync2Thre=0x-4\n", nullptr},
    {"HexLargestIntHeldAtTheTop", "[Sync]\nLReSycn=0x7fffffff\n", [](StoredSettings& s) { s.FullLockReleaseCount = 50; }},
    {"HexBeyondInt", "[Sync]\nLReSycn=0x80000000\n", nullptr},
    {"DecimalBeyondInt", "[Sync]\nRReSycn=99999999999999999999\n", nullptr},
    {"SmallestIntHeldAtTheBottom", "[Sync]\nRReSycn=-2147483648\n", [](StoredSettings& s) { s.LockCount = 1; }},
    {"PlusSign", "[Det]\nDetTime=+7\n", [](StoredSettings& s) { s.ToneDetectTime = 7; }},
    {"DoubleSign", "[Det]\nDetTime=+-7\n", nullptr},
    {"NotANumber", "[Det]\nDetTime=abc\n", nullptr},
    {"TrailingLetters", "[Det]\nDetTime=12abc\n", nullptr},
    {"InnerBlank", "[Det]\nDetTime=1 2\n", nullptr},
    {"EmptyValue", "[Det]\nDetTime=\n", nullptr},
    {"BlanksAroundKeyAndValue", "[Det]\n  DetTime =  7 \t\n", [](StoredSettings& s) { s.ToneDetectTime = 7; }},
    {"QuotedValue", "[Det]\nDetTime=\"7\"\n", [](StoredSettings& s) { s.ToneDetectTime = 7; }},
    {"NamesIgnoreCase", "[sync]\nSYNC2THRE=33\n[SET]\nRPM=1\n", [](StoredSettings& s) {
       s.SyncLevelThreshold = 33;
       s.RpmIndex = 1;
     }},
    {"KeyInWrongSection", "[Det]\nSync2Thre=50\n", nullptr},
    {"KeyBeforeAnySection", "Sync2Thre=50\n[Sync]\n", nullptr},
    {"FirstKeyWins", "[Sync]\nSyncThre=10\nSyncThre=50\n", [](StoredSettings& s) { s.SyncDetectLimit = 10; }},
    {"FirstSectionWins", "[Sync]\nSyncThre=10\n[Sync]\nSyncThre=50\nSync2Thre=40\n",
     [](StoredSettings& s) { s.SyncDetectLimit = 10; }},
    {"WindowsLineEnds", "[Form]\r\nFormX=-100\r\nFormY=30000\r\n", [](StoredSettings& s) {
       // Window positions are not held in a range: the negative one is kept. The carriage return
       // before the line end must not count as part of the number.
       s.FormX = -100;
       s.FormY = 30000;
     }},
    {"CycleGetZero", "[Set]\nCycleGet=0\n", [](StoredSettings& s) { s.RestartSweepAtEnd = false; }},
    {"CycleGetTwo", "[Set]\nCycleGet=2\n", nullptr},
    {"CycleGetNegative", "[Set]\nCycleGet=-1\n", nullptr},
    {"CycleGetNotANumber", "[Set]\nCycleGet=no\n", nullptr},
    {"OlderFileWithoutRobustKeyLoadsOn", "[Set]\nrpm=1\nsyn=3\nCycleGet=1\n[Wave]\nWaveDev=0\n",
     [](StoredSettings& s) { s.RpmIndex = 1; }},
    {"RobustOff", "[Set]\nRobustRx=0\n", [](StoredSettings& s) { s.RobustReception = false; }},
    {"RobustTwoIsOn", "[Set]\nRobustRx=2\n", nullptr},
    {"RobustNotANumberStaysOn", "[Set]\nRobustRx=no\n", nullptr},
    {"RobustOffInWrongSection", "[Det]\nRobustRx=0\n", nullptr},
    {"OlderFileWithoutScheduleSection", "[Set]\nRobustRx=0\n", [](StoredSettings& s) { s.RobustReception = false; }},
    {"FollowOn", "[Schedule]\nFollow=1\nRigHost=shack\nRigPort=4575\n", [](StoredSettings& s) {
       // Switches take other numbers by their default. Follow and Udp are off by default and need
       // a 1, so 2 leaves them off. CycleGet and RobustRx are on by default, go off with 0 and
       // stay on with 2.
       s.FollowSchedule = true;
       s.RigHost = "shack";
       s.RigPort = 4575;
     }},
    {"RigPortOutOfRangeFallsBack", "[Schedule]\nRigPort=70000\n", nullptr},
    {"RigPortZeroFallsBack", "[Schedule]\nRigPort=0\n", nullptr},
    {"FollowTwoStaysOff", "[Schedule]\nFollow=2\n", nullptr},
    {"SyncWidthNotMultipleOfTen", "[Sync]\nSyncWidth=25\n", [](StoredSettings& s) { s.SyncCaptureRange = 25; }},
    // Held inside the ranges the detail settings offer; a value inside them
    // that the dialog cannot produce (20, 25) stays as it is.
    {"OutOfRangeHeldInsideTheOfferedRanges", "[Sync]\nSync2Thre=0\nSyncThre=20\n[Det]\nDetTime=999\n",
     [](StoredSettings& s) {
       s.SyncLevelThreshold = 10;
       s.SyncDetectLimit = 20;
       s.ToneDetectTime = 50;
     }},
    {"HugeCaptureRange", "[Sync]\nSyncWidth=400000000\n", [](StoredSettings& s) { s.SyncCaptureRange = 200; }},
    {"LargestCaptureRange", "[Sync]\nSyncWidth=2147483647\n", [](StoredSettings& s) { s.SyncCaptureRange = 200; }},
    {"NegativeCaptureRange", "[Sync]\nSyncWidth=-2147483647\n", [](StoredSettings& s) { s.SyncCaptureRange = 10; }},
    {"EveryValueBelowItsRange", "[Sync]\nSync2Thre=-1\nLReSycn=0\nRReSycn=0\nSyncThre=5\nSyncWidth=0\n[Det]\nDetTime=-1\n",
     [](StoredSettings& s) {
       // These are the lower ends of the six ranges. The tone time is the one that may be 0; a
       // capture range of 0 is raised to 10.
       s.SyncLevelThreshold = 10;
       s.FullLockReleaseCount = 1;
       s.LockCount = 1;
       s.SyncDetectLimit = 10;
       s.SyncCaptureRange = 10;
       s.ToneDetectTime = 0;
     }},
    {"EveryValueAboveItsRange", "[Sync]\nSync2Thre=241\nLReSycn=51\nRReSycn=51\nSyncThre=51\nSyncWidth=201\n[Det]\nDetTime=51\n",
     [](StoredSettings& s) {
       // Each number in this text is one above its range, 241 for 240, 51 for 50 and 201 for 200,
       // so a limit that is off by one shows.
       s.SyncLevelThreshold = 240;
       s.FullLockReleaseCount = 50;
       s.LockCount = 50;
       s.SyncDetectLimit = 50;
       s.SyncCaptureRange = 200;
       s.ToneDetectTime = 50;
     }},
    {"NegativeDeviceIsTheStandardInput", "[Wave]\nWaveDev=-5\n", nullptr},
    {"RpmOne", "[Set]\nrpm=1\n", [](StoredSettings& s) { s.RpmIndex = 1; }},
    {"RpmTwoFallsBack", "[Set]\nrpm=2\n", nullptr},
    {"RpmNegativeFallsBack", "[Set]\nrpm=-1\n", nullptr},
    {"SynZero", "[Set]\nsyn=0\n", [](StoredSettings& s) { s.SyncLengthIndex = 0; }},
    {"SynNine", "[Set]\nsyn=9\n", [](StoredSettings& s) { s.SyncLengthIndex = 9; }},
    {"SynTenFallsBack", "[Set]\nsyn=10\n", nullptr},
    {"SynNegativeFallsBack", "[Set]\nsyn=-1\n", nullptr},
    {"DeviceKeptAsStored", "[Wave]\nWaveDev=7\n", [](StoredSettings& s) { s.WaveDeviceIndex = 7; }},
    {"SourceByName", "[Wave]\nWaveDev=3\nSource=fax_sink.monitor\n", [](StoredSettings& s) {
       s.WaveDeviceIndex = 3;
       s.SourceName = "fax_sink.monitor";
     }},
    {"SourceWithControlByteIgnored", "[Wave]\nSource=a\x01b\n"s, nullptr},
    {"SourceTooLongIgnored", "[Wave]\nSource=" + std::string(513, 'n') + "\n", nullptr},
    {"UdpChosen", "[Wave]\nUdp=1\nUdpAddress=127.0.0.1:7400\nUdpRate=44100\n", [](StoredSettings& s) {
       // Address and rate are treated differently when they do not fit: an address with port 99999
       // is dropped as a whole, while a rate is held between 1000 and 384000. A rate with a
       // letter, such as 48k, is no number and gives the default.
       s.UdpInput = true;
       s.UdpAddress = "127.0.0.1:7400";
       s.UdpRateHz = 44100;
     }},
    {"UdpTwoIsNotChosen", "[Wave]\nUdp=2\n", nullptr},
    {"UdpAddressThatIsNoAddressIgnored", "[Wave]\nUdpAddress=host:99999\n", nullptr},
    {"UdpAddressIPv6", "[Wave]\nUdpAddress=[::1]:7355\n", [](StoredSettings& s) { s.UdpAddress = "[::1]:7355"; }},
    {"UdpRateBelowRangeHeldAtLowest", "[Wave]\nUdpRate=999\n", [](StoredSettings& s) { s.UdpRateHz = 1000; }},
    {"UdpRateAboveRangeHeldAtHighest", "[Wave]\nUdpRate=2147483647\n", [](StoredSettings& s) { s.UdpRateHz = 384000; }},
    {"UdpRateNotANumberGivesDefault", "[Wave]\nUdpRate=48k\n", nullptr},
    {"UdpRateLowest", "[Wave]\nUdpRate=1000\n", [](StoredSettings& s) { s.UdpRateHz = 1000; }},
    {"FolderTrimmedAndUnquoted", "[Dir]\nDirName=  \" /data/fax \"  \n", [](StoredSettings& s) { s.WorkFolder = " /data/fax "; }},
    {"FolderWithEquals", "[Dir]\nDirName=/a=b\n", [](StoredSettings& s) { s.WorkFolder = "/a=b"; }},
    {"FolderLongest", "[Dir]\nDirName=/" + std::string(2046, 'a') + "\n", [](StoredSettings& s) { s.WorkFolder = "/" + std::string(2046, 'a'); }},
    {"FolderTooLongIgnored", "[Dir]\nDirName=/" + std::string(2047, 'a') + "\n", nullptr},
    {"FolderOf5000Ignored", "[Dir]\nDirName=" + std::string(5000, 'x') + "\n[Det]\nDetTime=3\n",
     [](StoredSettings& s) { s.ToneDetectTime = 3; }},
    {"FolderWithControlByteIgnored", "[Dir]\nDirName=/a\x01z\n"s, nullptr},
    {"SectionWithoutBracket", "[Det\nDetTime=4\n", [](StoredSettings& s) { s.ToneDetectTime = 4; }},
    {"CommentsAndJunkLines", "; note\n# note\n[Det]\njunk line\n=5\nDetTime=6\n", [](StoredSettings& s) { s.ToneDetectTime = 6; }},
    {"BinaryAroundValidLines", "\x00\xff\xfe\x01\n[Det]\nDetTime=9\n\x00\x00garbage\x7f\n"s,
     [](StoredSettings& s) { s.ToneDetectTime = 9; }},
};

// The last argument names each instance after its case, so a failure reads HexLower and not a bare
// index. GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, LoadTable, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// LoadSettings hands back settings and no error, so its caller cannot tell an absent file from one
// that holds the defaults.
TEST(SettingsLoad, MissingFileOrFolderGivesDefaults) {
  TempDir dir;
  EXPECT_EQ(LoadSettings((dir.Path() / "absent.ini").string()), StoredSettings{});
  // A folder where the file should be cannot be read either.
  fs::create_directories(dir.Path() / "folder.ini");
  EXPECT_EQ(LoadSettings((dir.Path() / "folder.ini").string()), StoredSettings{});
}

TEST(SettingsLoad, RandomBytesNeverCrashAndGiveDefaults) {
  // The fixed seed makes the 50 inputs the same on each run, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(1 + rng() % 20000, '\0');
    // The cast keeps the low eight bits of each random number, so zero bytes, line breaks and
    // brackets can all turn up.
    for (char& c : bytes) c = static_cast<char>(rng());
    const StoredSettings s = ParseSettings(bytes);
    // Random bytes practically never spell a section and a key.
    EXPECT_EQ(s, StoredSettings{}) << "round " << round;
  }
}

TEST(SettingsLoad, HugeFileWithoutLineBreaksGivesDefaults) {
  TempDir dir;
  const fs::path p = dir.Path() / "huge.ini";
  // 3 << 20 makes 3145728 digits on one line, far more than an int can hold, so the tone time has
  // to stay at its default.
  WriteFile(p, "[Det]\nDetTime=" + std::string(3 << 20, '9'));
  EXPECT_EQ(LoadSettings(p.string()), StoredSettings{});
}

// ---- writing ----------------------------------------------------------------

TEST(SettingsSave, DefaultsGiveTheCanonicalFile) {
  TempDir dir;
  const fs::path p = dir.Path() / "tarnwell.ini";
  const SettingsSaveResult r = SaveSettings(p.string(), StoredSettings{});
  ASSERT_TRUE(r.Ok) << r.Reason;
  // The text is compared byte by byte because the key names are the file format. The reader looks
  // for these very spellings, LReSycn included, so a renamed key would send values in stored files
  // back to their defaults.
  EXPECT_EQ(ReadFile(p),
            "[Dir]\n"
            "DirName=\n"
            "\n"
            "[Sync]\n"
            "Sync2Thre=20\n"
            "LReSycn=10\n"
            "RReSycn=5\n"
            "SyncThre=30\n"
            "SyncWidth=20\n"
            "\n"
            "[Det]\n"
            "DetTime=20\n"
            "\n"
            "[Set]\n"
            "rpm=0\n"
            "syn=3\n"
            "CycleGet=1\n"
            "RobustRx=1\n"
            "\n"
            "[Wave]\n"
            "WaveDev=0\n"
            "Source=\n"
            "Udp=0\n"
            "UdpAddress=\n"
            "UdpRate=48000\n"
            "\n"
            "[Form]\n"
            "FormX=0\n"
            "FormY=0\n"
            "\n"
            "[Schedule]\n"
            "File=\n"
            "Stations=\n"
            "RigHost=\n"
            "RigPort=4532\n"
            "Follow=0\n");
}

TEST(SettingsSave, EveryValueSurvivesARoundTrip) {
  TempDir dir;
  const fs::path p = dir.Path() / "tarnwell.ini";
  StoredSettings v;
  // The reader trims outer blanks and takes off surrounding quotes, so this folder comes back
  // whole only if the writer protects its blanks and its own quotes.
  v.WorkFolder = " /home/運用者/\"fax\" ";
  // From here to the tone time each number sits on an end of its range. One step further out it
  // would be held on reading, and the comparison below would fail.
  v.SyncLevelThreshold = 240;
  v.FullLockReleaseCount = 1;
  v.LockCount = 50;
  v.SyncDetectLimit = 10;
  v.SyncCaptureRange = 200;
  v.ToneDetectTime = 0;
  v.RpmIndex = 1;
  v.SyncLengthIndex = 9;
  v.WaveDeviceIndex = 2;
  v.FormX = -1920;
  v.FormY = 2147483647;
  v.RestartSweepAtEnd = false;
  v.RobustReception = false;
  // The file keeps a source name beside a chosen UDP input. Dropping the name that is not in use
  // happens in CollectSettings, not on saving.
  v.SourceName = "alsa_output.usb-Radio_CODEC-00.analog-stereo.monitor";
  v.UdpInput = true;
  v.UdpAddress = "[::1]:7400";
  v.UdpRateHz = 96000;
  v.ScheduleFile = "/srv/fax/schedules.xml";
  // In the file's text this is a backslash followed by a bar. Saving and loading must pass both
  // through as they are, without taking the backslash for an escape of their own.
  v.ScheduleStations = "Test Coast|Other \\| Harbour@5100";
  v.RigHost = "::1";
  v.RigPort = 7356;
  v.FollowSchedule = true;
  ASSERT_TRUE(SaveSettings(p.string(), v).Ok);
  EXPECT_EQ(LoadSettings(p.string()), v);
}

TEST(SettingsSave, FolderThatCannotBeStoredIsWrittenEmptyAndInjectsNothing) {
  TempDir dir;
  const fs::path p = dir.Path() / "tarnwell.ini";
  // Written as it is, the first folder would add a [Sync] section of its own. It would stand
  // before the real one, because [Dir] comes first in the file, and the first section wins, so the
  // threshold would load as 99. Reading back 40 shows that this did not happen. The second folder
  // is longer than the reader accepts. Saving succeeds for both, since a bad folder must not cost
  // the other values.
  for (const std::string& folder : {std::string("/x\n[Sync]\nSync2Thre=99"), std::string(5000, 'x')}) {
    StoredSettings v;
    v.WorkFolder = folder;
    v.SyncLevelThreshold = 40;
    ASSERT_TRUE(SaveSettings(p.string(), v).Ok);
    const StoredSettings back = LoadSettings(p.string());
    EXPECT_EQ(back.WorkFolder, "");
    EXPECT_EQ(back.SyncLevelThreshold, 40);
  }
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted to make comparisons
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SettingsSave, ReplacesTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path p = dir.Path() / "tarnwell.ini";
  WriteFile(p, std::string(10000, 'z'));  // longer than the new text: must not leave a tail
  StoredSettings v;
  v.ToneDetectTime = 11;
  ASSERT_TRUE(SaveSettings(p.string(), v).Ok);
  EXPECT_EQ(ReadFile(p), FormatSettings(v));
  // The target is the one name left, so whatever was written beside it on the way is gone again.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"tarnwell.ini"});
}

TEST(SettingsSave, CreatesTheMissingConfigFolder) {
  TempDir dir;
  // Two folder levels are missing here, so creating just the last one would not be enough.
  const fs::path p = dir.Path() / "config" / "tarnwell" / "tarnwell.ini";
  ASSERT_TRUE(SaveSettings(p.string(), StoredSettings{}).Ok);
  EXPECT_EQ(LoadSettings(p.string()), StoredSettings{});
}

TEST(SettingsSave, WritesThroughALinkAndKeepsTheLink) {
  TempDir dir;
  fs::create_directories(dir.Path() / "real");
  const fs::path real = dir.Path() / "real" / "tarnwell.ini";
  WriteFile(real, "[Det]\nDetTime=1\n");
  const fs::path link = dir.Path() / "tarnwell.ini";
  fs::create_symlink(real, link);
  StoredSettings v;
  v.ToneDetectTime = 12;
  ASSERT_TRUE(SaveSettings(link.string(), v).Ok);
  // Renaming a new file over the link would turn it into a plain file and leave the old text in
  // the real one. Both sides are checked for that reason: the link is still a link, and the real
  // file holds 12 where it held 1.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(LoadSettings(real.string()).ToneDetectTime, 12);
}

TEST(SettingsSave, FailureIsReportedAndNamesTheFile) {
  TempDir dir;
  // A regular file where a folder should be stops even root.
  WriteFile(dir.Path() / "plain", "x");
  const fs::path p = dir.Path() / "plain" / "tarnwell.ini";
  const SettingsSaveResult r = SaveSettings(p.string(), StoredSettings{});
  EXPECT_FALSE(r.Ok);
  // The result carries the path as it was passed in, and the message built from it must contain
  // that path, so the operator learns which file could not be written.
  EXPECT_EQ(r.Path, p.string());
  EXPECT_FALSE(r.Reason.empty());
  EXPECT_NE(SaveErrorText(r).find(p.string()), std::string::npos);

  // On Linux /proc takes no new files, not even from root, so this failure does not depend on who
  // runs the test.
  const SettingsSaveResult proc = SaveSettings("/proc/tarnwell-settings-test.ini", StoredSettings{});
  EXPECT_FALSE(proc.Ok);
}

TEST(SettingsSave, FailedRenameKeepsTheFolderClean) {
  TempDir dir;
  // The target is a folder with something in it: the rename must fail.
  fs::create_directories(dir.Path() / "tarnwell.ini" / "inner");
  const SettingsSaveResult r = SaveSettings((dir.Path() / "tarnwell.ini").string(), StoredSettings{});
  EXPECT_FALSE(r.Ok);
  // The one name left is the folder that was in the way. A temporary file that could not be
  // renamed would show up here as a second name.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"tarnwell.ini"});
  EXPECT_TRUE(fs::is_directory(dir.Path() / "tarnwell.ini" / "inner"));
}

// ---- where the file lives ---------------------------------------------------

TEST(SettingsLocation, BesideAWritableExecutableFolder) {
  TempDir dir;
  const SettingsEnvironment env{"/xdg", "/home/op"};
  // The settings file takes the executable's name with the extension replaced: "tarnwell" gives
  // tarnwell.ini and "fax.bin" gives fax.ini. As the folder can be written to, neither folder in
  // the environment is used.
  EXPECT_EQ(SettingsPath((dir.Path() / "tarnwell").string(), env), (dir.Path() / "tarnwell.ini").string());
  EXPECT_EQ(SettingsPath((dir.Path() / "fax.bin").string(), env), (dir.Path() / "fax.ini").string());
}

struct FallbackCase {
  const char* name;
  SettingsEnvironment env;
  std::string expected;  // "" means beside the executable
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class SettingsFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(SettingsFallback, UnwritableFolderUsesTheConfigFolder) {
  TempDir dir;
  WriteFile(dir.Path() / "plain", "x");
  // "plain" is a regular file, so nothing can be created under it. Taking write permission away
  // from a real folder would not stop root, and the test would then depend on the user.
  const fs::path exe = dir.Path() / "plain" / "tarnwell";
  const FallbackCase& c = GetParam();
  // With neither a config nor a home folder there is nowhere else to go, so the path beside the
  // executable is expected although writing there will fail.
  const std::string expected = c.expected.empty() ? (dir.Path() / "plain" / "tarnwell.ini").string() : c.expected;
  EXPECT_EQ(SettingsPath(exe.string(), c.env), expected);
}

// A relative XDG folder counts as not set, because it would depend on the folder the program was
// started from; the home folder is used in its place.
INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsFallback,
    ::testing::Values(FallbackCase{"XdgSet", {"/xdg", "/home/op"}, "/xdg/tarnwell/tarnwell.ini"},
                      FallbackCase{"XdgEmpty", {"", "/home/op"}, "/home/op/.config/tarnwell/tarnwell.ini"},
                      FallbackCase{"XdgRelativeIgnored", {"rel/cfg", "/home/op"}, "/home/op/.config/tarnwell/tarnwell.ini"},
                      FallbackCase{"NothingSet", {"", ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLocation, ExistingFileBesideTheExecutableIsUsed) {
  TempDir dir;
  WriteFile(dir.Path() / "tarnwell.ini", "");
  EXPECT_EQ(SettingsPath((dir.Path() / "tarnwell").string(), {"/xdg", "/home/op"}),
            (dir.Path() / "tarnwell.ini").string());
}

// An installed program never writes beside itself, even where it could (root
// in /usr/bin); a bin folder alone does not make a program installed.
struct LayoutCase {
  const char* name;
  bool desktopEntry;  // <prefix>/share/applications/tarnwell.desktop
  bool staleFile;     // a tarnwell.ini already beside the executable
  bool expectConfig;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SettingsLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SettingsLayout, InstalledProgramUsesTheConfigFolder) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  const fs::path bin = dir.Path() / "usr" / "bin";
  fs::create_directories(bin);
  const fs::path applications = dir.Path() / "usr" / "share" / "applications";
  // create_directories returns true when it has created something. The temporary folder is fresh,
  // so that holds here, and the desktop file is written once its folder exists.
  if (c.desktopEntry && fs::create_directories(applications)) WriteFile(applications / "tarnwell.desktop", "");
  if (c.staleFile) WriteFile(bin / "tarnwell.ini", "");
  // The bin folder can be written to in each layout, so the desktop entry alone makes the
  // difference. It also outranks a settings file already lying beside the executable, which would
  // be used otherwise.
  EXPECT_EQ(SettingsPath((bin / "tarnwell").string(), {"/xdg", "/home/op"}),
            c.expectConfig ? std::string("/xdg/tarnwell/tarnwell.ini") : (bin / "tarnwell.ini").string());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SettingsLayout,
    ::testing::Values(LayoutCase{"Installed", true, false, true},
                      LayoutCase{"InstalledWithStaleFileBeside", true, true, true},
                      LayoutCase{"BinFolderWithoutEntry", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- moving values into and out of the reception settings -----------------

TEST(SettingsApply, ApplyThenCollectGivesTheSameValues) {
  ReceptionSettings settings;
  ReceiverState state;
  std::string workFolder;
  StoredSettings v;
  v.WorkFolder = "/data";
  v.SyncLevelThreshold = 100;
  v.FullLockReleaseCount = 3;
  v.LockCount = 4;
  v.SyncDetectLimit = 50;
  v.SyncCaptureRange = 70;
  v.ToneDetectTime = 0;
  v.RpmIndex = 1;
  v.SyncLengthIndex = 0;
  v.WaveDeviceIndex = 2;
  v.FormX = 10;
  v.FormY = 20;
  v.RestartSweepAtEnd = false;
  v.SourceName = "fax_sink.monitor";
  v.UdpAddress = "7400";
  v.UdpRateHz = 44100;
  // Fills the settings and the work folder through references. The window position takes another
  // way: the caller hands it to CollectSettings, here as the same 10 and 20 that v holds.
  ApplySettings(v, settings, workFolder);
  EXPECT_EQ(settings.Input.Kind, InputKind::Source);
  EXPECT_EQ(settings.Input.SourceName, "fax_sink.monitor");
  EXPECT_EQ(settings.SyncCaptureRange, 70);
  EXPECT_EQ(settings.WaveDeviceIndex, 2);
  EXPECT_EQ(workFolder, "/data");
  EXPECT_FALSE(settings.RestartSweepAtEnd);
  DeriveLineParameters(state, settings);
  // These values are derived from the two stored selections, so they show that ApplySettings has
  // passed on the indexes and not just kept them for writing back: RpmIndex 1 gives divider 2.
  EXPECT_EQ(state.RpmDivider, 2);
  EXPECT_EQ(state.SyncWindow, 32);  // "8 msec" at 60 rpm
  // The comparison covers the whole struct, so a field that ApplySettings takes but
  // CollectSettings forgets fails here. UDP is not chosen in v; with it chosen, the source name
  // would not come back.
  EXPECT_EQ(CollectSettings(settings, workFolder, 10, 20), v);
}

// The stored kind of input: UDP chosen wins over a stored name; the UDP
// address and rate are kept whatever is chosen, for the dialog's UDP row.
TEST(SettingsApply, InputKindFromTheStoredKeys) {
  struct Case {
    bool udp;
    const char* source;
    InputKind kind;
  };
  const Case cases[] = {{false, "", InputKind::Standard},
                        {false, "fax_sink.monitor", InputKind::Source},
                        {true, "", InputKind::Udp},
                        {true, "fax_sink.monitor", InputKind::Udp}};
  // In the fourth case both are stored and UDP wins. The name is then missing from what is
  // collected, so after saving, the old source is no longer known.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + (c.udp ? " udp" : ""));
    StoredSettings v;
    v.UdpInput = c.udp;
    v.SourceName = c.source;
    v.UdpAddress = "127.0.0.1:7400";
    v.UdpRateHz = 44100;
    ReceptionSettings settings;
    std::string folder;
    ApplySettings(v, settings, folder);
    EXPECT_EQ(settings.Input.Kind, c.kind);
    EXPECT_EQ(settings.Input.UdpAddress, "127.0.0.1:7400");
    EXPECT_EQ(settings.Input.UdpRateHz, 44100);
    const StoredSettings back = CollectSettings(settings, folder, 0, 0);
    EXPECT_EQ(back.UdpInput, c.udp);
    // Only the chosen kind's name is written back.
    EXPECT_EQ(back.SourceName, c.kind == InputKind::Source ? c.source : "");
    EXPECT_EQ(back.UdpAddress, "127.0.0.1:7400");
  }
}

// What was held inside its range is what reception uses and what the file
// gets back at the end.
TEST(SettingsApply, HeldValuesAreUsedAndWrittenBack) {
  ReceptionSettings settings;
  std::string workFolder;
  // Goes the whole way from text to reception and back: the numbers are too large, the largest int
  // in hex, negative and above the rate range, and each must come out at the nearer end.
  ApplySettings(ParseSettings("[Sync]\nSyncWidth=400000000\nSync2Thre=0x7fffffff\n[Det]\nDetTime=-3\n"
                              "[Wave]\nUdp=1\nUdpRate=900000\n"),
                settings, workFolder);
  EXPECT_EQ(settings.SyncCaptureRange, 200);
  EXPECT_EQ(settings.SyncLevelThreshold, 240);
  EXPECT_EQ(settings.ToneDetectTime, 0);
  EXPECT_EQ(settings.Input.UdpRateHz, 384000);
  // The searched texts include the line end, so SyncWidth=200 cannot be found in a longer number
  // such as 2000.
  const std::string text = FormatSettings(CollectSettings(settings, workFolder, 0, 0));
  EXPECT_NE(text.find("SyncWidth=200\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Sync2Thre=240\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DetTime=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UdpRate=384000\n"), std::string::npos) << text;

  // Values that reach ApplySettings without the parser are held as well.
  StoredSettings v;
  // A struct filled by hand has not passed through ParseSettings, so ApplySettings must hold the
  // values itself. The extremes are near the ends of int, where arithmetic done before the limits
  // are applied could overflow.
  v.SyncCaptureRange = -2147483647;
  v.LockCount = 2147483647;
  v.UdpRateHz = 0;
  ApplySettings(v, settings, workFolder);
  EXPECT_EQ(settings.SyncCaptureRange, 10);
  EXPECT_EQ(settings.LockCount, 50);
  EXPECT_EQ(settings.Input.UdpRateHz, 1000);
}

TEST(SettingsApply, OutOfRangeSelectionsNeverGiveAZeroSyncWindow) {
  ReceptionSettings settings;
  ReceiverState state;
  std::string workFolder;
  StoredSettings v;
  v.RpmIndex = 7;
  v.SyncLengthIndex = -3;
  ApplySettings(v, settings, workFolder);
  // Selections go back to their defaults and not to the nearer end: 7 gives 0 where the nearer end
  // would be 1, and -3 gives 3 where it would be 0.
  EXPECT_EQ(settings.RpmIndex, 0);
  EXPECT_EQ(settings.SyncLengthIndex, 3);
  DeriveLineParameters(state, settings);
  // The window follows from the corrected indexes 0 and 3. With the raw 7 and -3 there would be no
  // valid selection to derive it from.
  EXPECT_EQ(state.SyncWindow, 160);
}

}  // namespace
}  // namespace tarnwell

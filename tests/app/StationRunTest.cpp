// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-station as a whole program: its command line, the listing of a
// schedule, and a recording played through it as if live against hamlib's
// dummy rig: the receiver left in USB on the dial for the chart, pictures
// named by slot and by time, the page; and a picture cut short by SIGTERM
// written before the end.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "app/StationOptions.h"
#include "rig/RigctlClient.h"
#include "support/RigctldProcess.h"
#include "support/StationProgram.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::RunStation;

TEST(StationOptions, BadCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--list"}, "--schedule FILE"},
      {{"--schedule", "s.xml", "-o", "out", "-"}, "--station TEXT"},
      {{"--schedule", "s.xml", "--station", "x", "-"}, "-o DIR"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "out", "rec.wav"}, "tarnwell-decode"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "out", "-", "-"}, "One input only"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "out", "--raw-rate", "22050"}, "--raw-rate describes"},
      {{"--schedule", "s.xml", "--list", "-o", "out"}, "--list only prints"},
      {{"--schedule", "s.xml", "--list", "--at", "2025-02-30 10:00"}, "--at wants a UTC time"},
      {{"--schedule", "s.xml", "--list", "--next", "0"}, "--next wants"},
      {{"--schedule", "s.xml", "--station", "x", "--khz", "seven", "-o", "o", "-"}, "--khz wants"},
      {{"--schedule", "s.xml", "--station", "x", "--rig", "host:99999", "-o", "o", "-"}, "--rig: "},
      {{"--schedule", "s.xml", "--list", "--frequency", "1"}, "Unknown option"},
      {{"--schedule"}, "needs a value"},
  };
  for (const Case& c : cases) {
    StationOptions o;
    std::string error;
    EXPECT_FALSE(ParseStationOptions(c.args, o, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  StationOptions o;
  std::string error;
  ASSERT_TRUE(ParseStationOptions({"--schedule=s.xml", "--station", "coast", "--khz", "13882.5", "--rig",
                                   "localhost:4532", "-o", "out", "--at", "2025-06-01 09:58:50", "--orv", "-"},
                                  o, error))
      << error;
  EXPECT_EQ(o.SchedulePath, "s.xml");
  EXPECT_EQ(o.Khz, 13882.5);
  EXPECT_EQ(o.Rig, (RigAddress{"localhost", 4532}));
  EXPECT_EQ(o.At, ParseUtc("2025-06-01 09:58:50").value());
  EXPECT_TRUE(o.DataFile);
  EXPECT_EQ(o.Input, "-");
}

TEST(StationProgram, ListsTheNextTransmissionsTabSeparated) {
  const fs::path scratch = test::ScratchFolder("station");
  const fs::path schedule = test::WriteStationSchedule(scratch);
  const RunResult r = RunStation({"--schedule", schedule.string(), "--list", "--at", "2025-06-01 13:59", "--next", "4"},
                                 scratch);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "2025-06-01 14:00\tTest Coast <Radio>\tWave & swell\t7880,13882.5\n"
            "2025-06-02 10:00\tTest Coast <Radio>\tSurface analysis\t7880,13882.5\n"
            "2025-06-02 10:01\tOther Harbour\tIce chart\t5100\n"
            "2025-06-02 14:00\tTest Coast <Radio>\tWave & swell\t7880,13882.5\n");
  const RunResult only = RunStation(
      {"--schedule", schedule.string(), "--list", "--at", "2025-06-01 13:59", "--next", "1", "--station", "HARBOUR"},
      scratch);
  EXPECT_EQ(only.Out, "2025-06-02 10:01\tOther Harbour\tIce chart\t5100\n");
  // A damaged line is reported with its number; the rest is listed.
  std::ofstream(scratch / "damaged.xml")
      << "<OCPNWeatherFaxSchedules>\n<Station Name='S'><Frequency khz='1'>\n<Map Time='0100' Contents='ok'/>\n"
         "<Map Time='9999' Contents='bad'/>\n</Frequency></Station></OCPNWeatherFaxSchedules>\n";
  const RunResult damaged =
      RunStation({"--schedule", (scratch / "damaged.xml").string(), "--list", "--at", "2025-06-01 00:00"}, scratch);
  EXPECT_EQ(damaged.ExitCode, 0);
  EXPECT_NE(damaged.Err.find("damaged.xml:4: map time \"9999\""), std::string::npos) << damaged.Err;
  EXPECT_EQ(damaged.Out.rfind("2025-06-01 01:00\tS\tok\t1\n", 0), 0u) << damaged.Out;
}

TEST(StationProgram, RefusesWhatItCannotFollow) {
  const fs::path scratch = test::ScratchFolder("station");
  const fs::path schedule = test::WriteStationSchedule(scratch);
  const std::string out = (scratch / "out").string();
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--schedule", schedule.string(), "--station", "nowhere", "-o", out, "-"}, "it has: Test Coast <Radio>, Other"},
      {{"--schedule", schedule.string(), "--station", "coast", "--khz", "5100", "-o", out, "-"}, "sent on 5100 kHz"},
      {{"--schedule", schedule.string(), "--station", "coast", "-o", (scratch / "none").string(), "-"}, "does not exist"},
      {{"--schedule", (scratch / "missing.xml").string(), "--list"}, "cannot be read"},
      {{"--schedule", schedule.string(), "--station", "coast", "-o", out}, "pipe the audio in"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunStation(c.args, scratch);
    EXPECT_EQ(r.ExitCode, 2) << c.reason;
    EXPECT_NE(r.Err.find(c.reason), std::string::npos) << r.Err;
  }
}

TEST(StationProgram, ARecordingPlayedAsIfLiveTunesTheRigAndNamesTheCharts) {
  const fs::path scratch = test::ScratchFolder("station");
  test::Rigctld rigctld(scratch / "rigctld");
  if (rigctld.Program().empty()) GTEST_SKIP() << "rigctld is not installed (scripts/setup installs libhamlib-utils)";
  ASSERT_TRUE(rigctld.Running()) << "rigctld did not start listening on port " << rigctld.Port();
  const fs::path schedule = test::WriteStationSchedule(scratch);
  // The clock starts at 09:58:50: the receiver is tuned at 09:59:00; the
  // first chart starts at 10:00:00 (70 s of silence first), well inside
  // its two-minute slot; the second one after the slot, at about 10:02:30.
  const double firstSilence = 70.0;
  std::vector<std::int16_t> audio = test::StationAudio(firstSilence, 40);
  const double firstEnds = static_cast<double>(audio.size()) / 22050;
  const std::vector<std::int16_t> second = test::StationAudio(150.0 - firstEnds + 70.0, 40);
  audio.insert(audio.end(), second.begin(), second.end());
  const fs::path wav = scratch / "live.wav";
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav.string(), audio.data(), audio.size(), 22050, 1, error)) << error;

  const RunResult r = RunStation({"--schedule", schedule.string(), "--station", "coast", "--khz", "13882.5", "--rig",
                                  "127.0.0.1:" + std::to_string(rigctld.Port()), "--at", "2025-06-01 09:58:50", "-o",
                                  (scratch / "out").string(), "--orv", "-"},
                                 scratch, wav.string());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("2025-06-01 09:59 UTC: 2025-06-01 10:00 Test Coast <Radio>, Surface analysis on 13882.5 kHz, "
                       "dial 13880.6 kHz USB"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("receiver at 13880600 Hz USB"), std::string::npos) << r.Out;

  // The receiver is where the station left it, read back through the protocol.
  const RigOutcome rig = ReadRig({"127.0.0.1", rigctld.Port()});
  ASSERT_TRUE(rig.Ok) << rig.Error;
  EXPECT_EQ(rig.FrequencyHz, 13880600);
  EXPECT_EQ(rig.Mode, "USB");

  const fs::path out = scratch / "out";
  const fs::path slotted = out / "20250601_1000Z_Test-Coast-Radio_Surface-analysis.png";
  ASSERT_TRUE(fs::exists(slotted)) << r.Out << r.Err;
  EXPECT_TRUE(fs::exists(out / "20250601_1000Z_Test-Coast-Radio_Surface-analysis.orv"));
  EXPECT_TRUE(fs::exists(out / "thumbs" / "20250601_1000Z_Test-Coast-Radio_Surface-analysis.png"));
  // The second chart began after the slot: its time only.
  std::vector<std::string> timeOnly;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    if (std::regex_match(name, std::regex(R"(20250601_10\d\dZ\.png)"))) timeOnly.push_back(name);
  }
  ASSERT_EQ(timeOnly.size(), 1u) << r.Out;
  EXPECT_GE(timeOnly[0], "20250601_1002Z.png");

  const std::string html = test::Slurp(out / "index.html");
  const auto first = html.find("href=\"20250601_1000Z_Test-Coast-Radio_Surface-analysis.png\"");
  const auto later = html.find("href=\"" + timeOnly[0] + "\"");
  ASSERT_NE(first, std::string::npos) << html;
  ASSERT_NE(later, std::string::npos) << html;
  EXPECT_LT(later, first);  // newest first
  EXPECT_NE(html.find("Test Coast &lt;Radio&gt;"), std::string::npos);
  EXPECT_NE(html.find("13882.5 kHz"), std::string::npos);
}

TEST(StationProgram, TheSignalToEndWritesThePictureBeingReceived) {
  const fs::path scratch = test::ScratchFolder("station");
  const fs::path schedule = test::WriteStationSchedule(scratch);
  // Silence up to 10:00, a transmission; only its first half is sent.
  const std::vector<std::int16_t> audio = test::StationAudio(10.0, 80);
  const fs::path wav = scratch / "whole.wav";
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav.string(), audio.data(), audio.size(), 22050, 1, error)) << error;
  const std::string bytes = test::Slurp(wav);
  const std::size_t half = 44 + (audio.size() / 2) * 2;

  int toStation[2];
  ASSERT_EQ(::pipe(toStation), 0);
  const fs::path outFile = scratch / "stdout.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(toStation[0], STDIN_FILENO);
    ::close(toStation[0]);
    ::close(toStation[1]);
    if (!std::freopen(outFile.c_str(), "w", stdout) || !std::freopen((scratch / "stderr.txt").c_str(), "w", stderr))
      ::_exit(126);
    ::execl(TARNWELL_STATION_EXE, "tarnwell-station", "--schedule", schedule.c_str(), "--station", "coast", "--at",
            "2025-06-01 09:59:50", "-o", (scratch / "out").c_str(), "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(toStation[0]);
  ASSERT_EQ(::write(toStation[1], bytes.data(), half), static_cast<ssize_t>(half));
  // Enough time to take it all in; the pipe stays open, as a live source's would.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(pid, SIGTERM);
  // It must end by itself while its input stays open; a station that
  // hangs is killed after a while and fails the test.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 400 && !ended; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(toStation[1]);
  ASSERT_TRUE(ended) << "tarnwell-station did not end within 20 s of SIGTERM";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << test::Slurp(scratch / "stderr.txt");
  const std::string out = test::Slurp(outFile);
  EXPECT_NE(out.find("ended by a signal"), std::string::npos) << out;
  const fs::path picture = scratch / "out" / "20250601_1000Z_Test-Coast-Radio_Surface-analysis.png";
  EXPECT_TRUE(fs::exists(picture)) << out;
  EXPECT_NE(test::Slurp(scratch / "out" / "index.html").find(picture.filename().string()), std::string::npos);
}

}  // namespace
}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-station as a whole program: its command line, the listing of a
// schedule, and a recording played through it as if live against hamlib's
// dummy rig: the receiver left in USB on the dial for the chart, pictures
// named by slot and by time, the page; a picture cut short by SIGTERM
// written before the end; UDP audio from an SDR program that pauses and
// goes on; the inputs it cannot open.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "app/StationOptions.h"
#include "app/StationRun.h"
#include "station/Thumbnail.h"
#include "picture/LineStore.h"
#include "picture/Progress.h"
#include "storage/DataFile.h"
#include "support/ImageReadBack.h"
#include "rig/RigctlClient.h"
#include "support/RigctldProcess.h"
#include "support/StationProgram.h"
#include "support/UdpSender.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::RunStation;
using namespace std::chrono_literals;

// The station started in the background, its output in `scratch`'s
// stdout.txt and stderr.txt, `input` (-1: nothing) as its standard input.
pid_t StartStation(const std::vector<std::string>& args, const fs::path& scratch, int input = -1) {
  std::vector<const char*> argv = {"tarnwell-station"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const std::string out = (scratch / "stdout.txt").string(), err = (scratch / "stderr.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (input >= 0) {
      ::dup2(input, STDIN_FILENO);
    } else if (!std::freopen("/dev/null", "r", stdin)) {
      ::_exit(126);
    }
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
    ::execv(TARNWELL_STATION_EXE, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  return pid;
}

// Its exit status once it ended within `limit`; -1 when it did not end by
// itself (it is killed then) or ended by a signal.
int WaitStation(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(50ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp", "host:port"}, "--udp wants [HOST:]PORT"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp", ""}, "the port is missing"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp", "7355", "--udp-rate", "999"}, "--udp-rate wants"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp-rate", "48000"}, "add --udp"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp", "7355", "-"}, "each choose the input"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--device", "fax.monitor", "--udp", "7355"},
       "each choose the input"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--device", ""}, "--device wants"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp", "7355", "--raw-rate", "22050"},
       "--raw-rate describes"},
      {{"--schedule", "s.xml", "--list", "--udp", "7355"}, "--list only prints"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--format", "orv", "-"}, "(--orv adds the data file)"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--format", "chart", "--turn", "-"},
       "--turn applies to the export pictures only"},
      {{"--schedule", "s.xml", "--station", "x", "-o", "o", "--size", "2", "--keep-all", "-"},
       "--keep-all applies to the chart pictures only"},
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

  // The live inputs: a source by name, UDP audio at its rate, or by default
  // the sound server's default source.
  StationOptions device;
  ASSERT_TRUE(ParseStationOptions({"--schedule", "s.xml", "--station", "x", "-o", "o", "--device", "fax.monitor"},
                                  device, error))
      << error;
  EXPECT_EQ(device.Device, "fax.monitor");
  EXPECT_TRUE(device.Input.empty());
  EXPECT_FALSE(device.Udp);
  StationOptions udp;
  ASSERT_TRUE(ParseStationOptions(
      {"--schedule", "s.xml", "--station", "x", "-o", "o", "--udp", "127.0.0.1:7400", "--udp-rate=22050"}, udp, error))
      << error;
  EXPECT_TRUE(udp.Udp);
  EXPECT_EQ(udp.UdpAddress, "127.0.0.1:7400");
  EXPECT_EQ(udp.UdpRateHz, 22050);
  StationOptions standard;
  ASSERT_TRUE(ParseStationOptions({"--schedule", "s.xml", "--station", "x", "-o", "o"}, standard, error)) << error;
  EXPECT_TRUE(standard.Input.empty() && standard.Device.empty() && !standard.Udp);
  EXPECT_EQ(standard.UdpRateHz, 48000);
  // The pictures: the chart by default, robust reception; a size alone asks
  // for the export picture as PNG.
  EXPECT_EQ(standard.Format, AutoSaveKind::Chart);
  EXPECT_TRUE(standard.Robust);
  StationOptions sized;
  ASSERT_TRUE(ParseStationOptions({"--schedule", "s.xml", "--station", "x", "-o", "o", "--size", "3", "--standard"},
                                  sized, error))
      << error;
  EXPECT_EQ(sized.Format, AutoSaveKind::Png);
  EXPECT_EQ(sized.PictureSize, 3);
  EXPECT_FALSE(sized.Robust);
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
  };
  for (const Case& c : cases) {
    const RunResult r = RunStation(c.args, scratch);
    EXPECT_EQ(r.ExitCode, 2) << c.reason;
    EXPECT_NE(r.Err.find(c.reason), std::string::npos) << r.Err;
  }
  fs::create_directories(out);
  // Without an input the sound server is asked; none answers here (and none
  // may be started): the input cannot be read.
  const fs::path home = scratch / "home";
  fs::create_directories(home);
  std::ofstream(scratch / "client.conf") << "autospawn = no\n";
  const std::vector<std::string> noServer = {"PULSE_SERVER=unix:" + (scratch / "no-server").string(),
                                             "PULSE_CLIENTCONFIG=" + (scratch / "client.conf").string(),
                                             "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + home.string(),
                                             "XDG_CONFIG_HOME=" + home.string()};
  for (const char* device : {"", "fax.monitor"}) {
    std::vector<std::string> args = {"--schedule", schedule.string(), "--station", "coast", "-o", out};
    if (*device != '\0') args.insert(args.end(), {"--device", device});
    const RunResult r = RunStation(args, scratch, "", noServer);
    EXPECT_EQ(r.ExitCode, 1) << device << r.Err;
    EXPECT_NE(r.Err.find("No sound server answers"), std::string::npos) << r.Err;
  }
  // A UDP port that is taken already.
  const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const RunResult busy =
      RunStation({"--schedule", schedule.string(), "--station", "coast", "-o", out, "--udp", "127.0.0.1:" + port}, scratch);
  ::close(taken);
  EXPECT_EQ(busy.ExitCode, 1) << busy.Err;
  EXPECT_NE(busy.Err.find(port), std::string::npos) << busy.Err;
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
  const pid_t pid = StartStation({"--schedule", schedule.string(), "--station", "coast", "--at", "2025-06-01 09:59:50",
                                  "-o", (scratch / "out").string(), "-"},
                                 scratch, toStation[0]);
  ASSERT_GT(pid, 0);
  ::close(toStation[0]);
  ASSERT_EQ(::write(toStation[1], bytes.data(), half), static_cast<ssize_t>(half));
  // Enough time to take it all in; the pipe stays open, as a live source's would.
  std::this_thread::sleep_for(1500ms);
  ::kill(pid, SIGTERM);
  // It must end by itself while its input stays open; a station that
  // hangs is killed after a while and fails the test.
  const int status = WaitStation(pid, 20s);
  ::close(toStation[1]);
  EXPECT_EQ(status, 0) << test::Slurp(scratch / "stderr.txt");
  const std::string out = test::Slurp(outFile);
  EXPECT_NE(out.find("ended by a signal"), std::string::npos) << out;
  const fs::path picture = scratch / "out" / "20250601_1000Z_Test-Coast-Radio_Surface-analysis.png";
  EXPECT_TRUE(fs::exists(picture)) << out;
  EXPECT_NE(test::Slurp(scratch / "out" / "index.html").find(picture.filename().string()), std::string::npos);
}

// An SDR program's UDP audio on the loopback address, sent sixteen times
// faster than real time with a pause in the middle: the station says that
// it waits, goes on when the audio returns, and the chart comes out named
// by its slot, with its page; the termination signal ends the wait.
TEST(StationProgram, UdpAudioThatPausesAndGoesOnGivesTheChart) {
  const fs::path scratch = test::ScratchFolder("station");
  const fs::path schedule = test::WriteStationSchedule(scratch);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  const int port = test::FreeUdpPort();
  const pid_t pid = StartStation({"--schedule", schedule.string(), "--station", "coast", "--at", "2025-06-01 09:59:50",
                                  "-o", out.string(), "--udp", "127.0.0.1:" + std::to_string(port), "--udp-rate",
                                  "22050"},
                                 scratch);
  ASSERT_GT(pid, 0);
  const fs::path err = scratch / "stderr.txt";
  ASSERT_TRUE(test::WaitForText(err, "listening for audio on UDP 127.0.0.1:" + std::to_string(port), 20s))
      << test::Slurp(err);
  // Silence up to 10:00, then the chart; the sender pauses in the silence.
  const std::vector<std::int16_t> audio = test::StationAudio(10.0, 40);
  const std::size_t pause = 5 * 22050;
  test::SendPaced(port, std::vector<std::int16_t>(audio.begin(), audio.begin() + pause), 22050, 16.0, 441);
  EXPECT_TRUE(test::WaitForText(err, "waiting for audio on UDP", 10s)) << test::Slurp(err);
  test::SendPaced(port, std::vector<std::int16_t>(audio.begin() + pause, audio.end()), 22050, 16.0, 441);
  const std::string name = "20250601_1000Z_Test-Coast-Radio_Surface-analysis.png";
  const bool saved = test::WaitForText(scratch / "stdout.txt", name, 30s);
  ::kill(pid, SIGTERM);
  const int status = WaitStation(pid, 20s);
  ASSERT_TRUE(saved) << test::Slurp(scratch / "stdout.txt") << test::Slurp(err);
  EXPECT_EQ(status, 0) << test::Slurp(err);
  EXPECT_NE(test::Slurp(err).find("audio arrives on UDP"), std::string::npos) << test::Slurp(err);
  const std::string said = test::Slurp(scratch / "stdout.txt");
  std::smatch lines;
  ASSERT_TRUE(std::regex_search(said, lines, std::regex(name + "\\t([0-9]+) lines"))) << said;
  EXPECT_GE(std::stoi(lines[1]), 40);
  EXPECT_NE(said.find("1 pictures"), std::string::npos) << said;
  EXPECT_NE(said.find("ended by a signal"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(out / "thumbs" / name));
  EXPECT_NE(test::Slurp(out / "index.html").find("href=\"" + name + "\""), std::string::npos);
}

std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  return text;
}

// The output folder is away while the first chart is saved: the chart
// waits in memory, reception goes on, and once the folder is back the chart
// is written under its slot's name. Its thumbnail, data file and place on
// the page come from its own lines, not from the cleared receiver.
TEST(StationRun, AChartTheFolderDidNotTakeFollowsWithItsThumbnailAndPage) {
  const fs::path scratch = test::ScratchFolder("station");
  Schedule schedule;
  std::string error;
  ASSERT_TRUE(LoadSchedule(test::WriteStationSchedule(scratch).string(), schedule, error)) << error;
  const fs::path out = scratch / "out", away = scratch / "away";
  StationOptions options;
  options.StationText = "coast";
  options.OutputFolder = out.string();
  options.HaveAt = true;
  options.At = ParseUtc("2025-06-01 09:59:50").value();
  options.DataFile = true;
  // The chart at 10:00, in its slot; a second one well after the slot.
  std::vector<std::int16_t> audio = test::StationAudio(10.0, 40);
  const std::size_t firstEnds = audio.size();
  const std::size_t folderGoes = (10 * 22050 + firstEnds) / 2;  // in the middle of the chart
  const std::size_t folderComes = firstEnds + 2 * 22050;        // after its save failed
  const std::vector<std::int16_t> second = test::StationAudio(100.0, 20);
  audio.insert(audio.end(), second.begin(), second.end());

  std::size_t position = 0;
  bool wentAway = false, cameBack = false;
  auto read = [&](std::int16_t* samples, std::size_t n, bool& ended) {
    if (!wentAway && position >= folderGoes) {
      fs::rename(out, away);
      wentAway = true;
    }
    if (!cameBack && position >= folderComes) {
      fs::rename(away, out);
      cameBack = true;
    }
    const std::size_t take = std::min(n, audio.size() - position);
    std::copy_n(audio.begin() + static_cast<std::ptrdiff_t>(position), take, samples);
    position += take;
    ended = position == audio.size();
    return take;
  };
  std::FILE* said = std::tmpfile();
  std::FILE* complaints = std::tmpfile();
  ASSERT_TRUE(said != nullptr && complaints != nullptr);
  StationRun run(options, schedule, said, complaints);
  const StationRunResult result = run.Run(read, nullptr);
  const std::string saidText = ReadAll(said), complaintText = ReadAll(complaints);
  std::fclose(said);
  std::fclose(complaints);
  ASSERT_TRUE(wentAway && cameBack);

  EXPECT_EQ(result.Pictures, 2) << saidText << complaintText;
  EXPECT_EQ(result.SaveFailures, 0) << complaintText;
  EXPECT_NE(complaintText.find("the picture is kept and written as soon as the folder takes it (1 waiting)"),
            std::string::npos)
      << complaintText;
  const std::string stem = "20250601_1000Z_Test-Coast-Radio_Surface-analysis";
  ASSERT_TRUE(fs::exists(out / (stem + ".png"))) << saidText << complaintText;

  // The thumbnail shows the chart: white bars and black ground, not the
  // blank receiver.
  const test::ReadBackImage thumb = test::ReadImageBack((out / "thumbs" / (stem + ".png")).string());
  ASSERT_TRUE(thumb.Ok) << thumb.Error;
  int darkest = 255, brightest = 0;
  for (std::size_t i = 1; i < thumb.Bytes.size(); i += 3) {
    darkest = std::min<int>(darkest, thumb.Bytes[i]);
    brightest = std::max<int>(brightest, thumb.Bytes[i]);
  }
  EXPECT_LT(darkest, 60);
  EXPECT_GT(brightest, 200);
  // It is the chart made small: upright, in the chart's proportions.
  const test::ReadBackImage chart = test::ReadImageBack((out / (stem + ".png")).string());
  ASSERT_TRUE(chart.Ok) << chart.Error;
  EXPECT_EQ(thumb.Width, kThumbnailMaxSide);
  EXPECT_NEAR(static_cast<double>(thumb.Height), static_cast<double>(chart.Height) * thumb.Width / chart.Width, 1.0);

  // The data file holds the chart's lines.
  std::smatch lines;
  ASSERT_TRUE(std::regex_search(saidText, lines, std::regex(stem + R"(\.png\t([0-9]+) lines)"))) << saidText;
  std::FILE* data = std::fopen((out / (stem + ".orv")).c_str(), "rb");
  ASSERT_NE(data, nullptr);
  auto store = std::make_unique<LineStore>();
  PictureHeader header{};
  SilentProgress silent;
  EXPECT_EQ(ReadDataFile(data, *store, header, silent), ReadResult::Loaded);
  std::fclose(data);
  EXPECT_EQ(header.LineCount, std::stoi(lines[1]));
  int lit = 0;
  for (int x = 0; x < kStoreColumns; ++x) lit += store->Row(header.LineCount / 2)[x] > 128;
  EXPECT_GT(lit, 50);

  // On the page: its slot, newest first after the later chart.
  const std::string html = test::Slurp(out / "index.html");
  const auto late = html.find("href=\"" + stem + ".png\"");
  ASSERT_NE(late, std::string::npos) << html;
  EXPECT_NE(html.find("Surface analysis", late), std::string::npos);
  EXPECT_NE(html.find("2025-06-01 10:00 UTC", late), std::string::npos);
  const auto later = html.find("href=\"20250601_10");
  EXPECT_LT(later, late);
}

}  // namespace
}  // namespace tarnwell

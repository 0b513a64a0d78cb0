// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-station: a weather-chart station without a screen. Lists a
// schedule's next transmissions, or follows the schedule: tunes the
// receiver, receives the charts from audio and keeps a page of them.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/StationOptions.h"
#include "app/StationRun.h"
#include "app/VersionText.h"
#include "reception/RecordingReader.h"
#include "schedule/Transmissions.h"

namespace {

constexpr int kExitReadOrSave = 1;
constexpr int kExitUsage = 2;

volatile std::sig_atomic_t stopRequested = 0;
int endOfInput = -1;  // /dev/null, opened before the signals are caught

// The audio reader retries reads that a signal interrupts, so the handler
// puts an empty file in the place of standard input: the read under way
// (or the next one) ends the input, and the run writes what it has.
void RequestStop(int) {
  stopRequested = 1;
  if (endOfInput >= 0) ::dup2(endOfInput, STDIN_FILENO);
}

void CatchStopSignals() {
  endOfInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

bool CheckOutputFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "The output folder \"" + folder + "\" does not exist or is not a folder.";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "The output folder \"" + folder + "\" cannot be written to.";
    return false;
  }
  return true;
}

int List(const tarnwell::StationOptions& o, const tarnwell::Schedule& schedule) {
  using namespace tarnwell;
  const UtcSeconds from = o.HaveAt ? o.At : static_cast<UtcSeconds>(std::time(nullptr));
  const StationFilter filter = o.StationText.empty() ? StationFilter() : NameContains(o.StationText);
  for (const Transmission& t : NextTransmissions(schedule, from, static_cast<std::size_t>(o.Next), filter)) {
    std::printf("%s\t%s\t%s\t%s\n", FormatUtcMinute(t.Start).c_str(), t.Station.c_str(), t.Contents.c_str(),
                t.FrequencyText.c_str());
  }
  return 0;
}

// The chosen stations exist and, with --khz, send on that frequency.
bool CheckChoice(const tarnwell::StationOptions& o, const tarnwell::Schedule& schedule, std::string& error) {
  std::string names;
  bool any = false, onFrequency = o.Khz <= 0;
  for (const auto& s : schedule.Stations) {
    names += (names.empty() ? "" : ", ") + s.Name;
    if (!tarnwell::ContainsIgnoringCase(s.Name, o.StationText)) continue;
    any = true;
    for (const auto& m : s.Maps)
      for (double f : m.FrequenciesKhz) onFrequency = onFrequency || std::abs(f - o.Khz) < 0.0005;
  }
  if (!any) {
    error = "No station of the schedule has \"" + o.StationText + "\" in its name; it has: " + names + ".";
    return false;
  }
  if (!onFrequency) {
    error = "No transmission of the stations matching \"" + o.StationText + "\" is sent on " +
            tarnwell::FormatKhz(o.Khz) + " kHz.";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarnwell;
  const std::vector<std::string> args(argv + 1, argv + argc);
  StationOptions options;
  std::string error;
  if (!ParseStationOptions(args, options, error)) {
    std::fprintf(stderr, "tarnwell-station: %s\nTry 'tarnwell-station --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(StationUsage().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::fputs(VersionText("tarnwell-station").c_str(), stdout);
    return 0;
  }
  Schedule schedule;
  if (!LoadSchedule(options.SchedulePath, schedule, error)) {
    std::fprintf(stderr, "tarnwell-station: %s\n", error.c_str());
    return kExitUsage;
  }
  // What could not be read is said, but the rest of the file is used.
  std::fputs(ProblemLines(schedule, options.SchedulePath).c_str(), stderr);
  if (options.List) return List(options, schedule);

  if (!CheckChoice(options, schedule, error) || !CheckOutputFolder(options.OutputFolder, error)) {
    std::fprintf(stderr, "tarnwell-station: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options.Input.empty()) {
    // TODO(#21): capture from the sound server's default source once its
    // capture without Qt exists; until then the audio comes in on stdin.
    std::fprintf(stderr,
                 "tarnwell-station: this build cannot capture from the sound server yet; pipe the audio in "
                 "instead:\n  parec --format=s16le --rate=22050 --channels=1 | tarnwell-station ... --raw-rate "
                 "22050 -\n");
    return kExitUsage;
  }

  CatchStopSignals();
  RecordingReader reader;
  RawStreamFormat raw;
  raw.RateHz = options.RawRateHz;
  if (!reader.OpenStream(STDIN_FILENO, "standard input", raw, error)) {
    std::fprintf(stderr, "tarnwell-station: %s\n", error.c_str());
    return kExitReadOrSave;
  }
  StationRun run(options, std::move(schedule), stdout, stderr);
  const StationRunResult result =
      run.Run([&reader](std::int16_t* out, std::size_t n) { return reader.Read(out, n); }, &stopRequested);
  std::printf("%d pictures, %.1f s of audio%s\n", result.Pictures, result.AudioSeconds,
              stopRequested ? ", ended by a signal" : "");
  return result.SaveFailures > 0 ? kExitReadOrSave : 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-station: a weather-chart station without a screen. Lists a
// schedule's next transmissions, or follows the schedule: tunes the
// receiver, receives the charts from audio (the sound server, UDP audio
// from an SDR program, or standard input) and keeps a page of them.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/StationOptions.h"
#include "app/StationRun.h"
#include "app/TerminationRequest.h"
#include "app/VersionText.h"
#include "netaudio/UdpAudioSource.h"
#include "reception/CaptureReader.h"
#include "reception/RecordingReader.h"
#include "reception/SoundServerCapture.h"
#include "schedule/Transmissions.h"

namespace {

constexpr int kExitReadOrSave = 1;
constexpr int kExitUsage = 2;

// How long a read of live audio waits before the clock is looked at again.
constexpr int kLiveWaitMs = 250;

// Says on standard error what changes about live audio, in the program's
// words: the chosen source missing or back, UDP audio stopping or coming
// again, a sender of another sample format, the sound server going away
// and coming back, audio lost because the station fell behind.
class InputReport {
 public:
  // `subject`: the chosen source's name, or the UDP input's label.
  InputReport(std::string subject, const tarnwell::UdpAudioSource* udp) : subject_(std::move(subject)), udp_(udp) {}

  void Look(const tarnwell::CaptureReader& reader) {
    using tarnwell::SourceNotice;
    const SourceNotice notice = reader.Notice();
    if (notice != notice_) {
      if (notice == SourceNotice::ChosenSourceMissing) {
        Say("the source \"" + subject_ + "\" is not there; recording from the default source meanwhile");
      } else if (notice == SourceNotice::WaitingForPackets) {
        Say("waiting for audio on " + subject_);
      } else if (notice_ == SourceNotice::ChosenSourceMissing) {
        Say("recording from the source \"" + subject_ + "\", which is there now");
      } else {
        Say("audio arrives on " + subject_);
      }
      notice_ = notice;
    }
    if (udp_ != nullptr && !oddReported_ && udp_->Receiver().OddDatagrams() > 0) {
      oddReported_ = true;
      Say(udp_->Receiver().OddDatagramText());
    }
    if (reader.Lost() != lost_) {
      lost_ = reader.Lost();
      Say(lost_ ? "the sound input failed; trying again every 2 s" : "the sound input is back");
    }
    if (reader.LostSamples() > lostSamples_) {
      if (lostSamples_ == 0)
        Say("capture audio lost: the station fell behind its input");
      lostSamples_ = reader.LostSamples();
    }
  }

 private:
  static void Say(const std::string& line) { std::fprintf(stderr, "tarnwell-station: %s\n", line.c_str()); }

  std::string subject_;
  const tarnwell::UdpAudioSource* udp_;
  tarnwell::SourceNotice notice_ = tarnwell::SourceNotice::None;
  bool oddReported_ = false;
  bool lost_ = false;
  std::uint64_t lostSamples_ = 0;
};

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
  // SIGTERM, SIGINT and SIGHUP end the run as the end of the input would:
  // the picture being received is written first.
  CatchTerminationSignals();
  StationRun run(options, std::move(schedule), stdout, stderr);
  const StationRun::StopCheck stop = [] { return StopRequested(); };
  StationRunResult result;
  if (options.Input == "-") {
    const StoppableStream relay(STDIN_FILENO);
    RecordingReader reader;
    RawStreamFormat raw;
    raw.RateHz = options.RawRateHz;
    if (!reader.OpenStream(relay.Fd(), "standard input", raw, error)) {
      std::fprintf(stderr, "tarnwell-station: %s\n", error.c_str());
      return kExitReadOrSave;
    }
    result = run.Run(
        [&reader](std::int16_t* out, std::size_t n, bool& ended) {
          const std::size_t got = reader.Read(out, n);
          ended = got == 0;
          return got;
        },
        stop);
  } else {
    std::unique_ptr<AudioSource> source;
    UdpAudioSource* udp = nullptr;
    if (options.Udp) {
      UdpReceiverOptions udpOptions;
      udpOptions.Address = options.UdpAddress;
      udpOptions.RateHz = options.UdpRateHz;
      auto made = std::make_unique<UdpAudioSource>(udpOptions);
      udp = made.get();
      source = std::move(made);
    } else {
      source = std::make_unique<SoundServerCapture>(options.Device);
    }
    CaptureReader reader(*source);
    if (!reader.Start(error)) {
      std::fprintf(stderr, "tarnwell-station: %s\n", error.c_str());
      return kExitReadOrSave;
    }
    std::string subject = options.Device;
    if (udp != nullptr) {
      subject = udp->Receiver().Label();
      std::fprintf(stderr, "tarnwell-station: listening for audio on %s\n", subject.c_str());
    } else {
      const std::string from = subject.empty() ? std::string("the default source") : "the source \"" + subject + "\"";
      std::fprintf(stderr, "tarnwell-station: recording from %s\n", from.c_str());
    }
    InputReport report(subject, udp);
    result = run.Run(
        [&](std::int16_t* out, std::size_t n, bool& ended) {
          ended = false;
          const std::size_t got = reader.Read(out, n, kLiveWaitMs);
          report.Look(reader);
          return got;
        },
        stop);
    reader.Stop();
    report.Look(reader);
  }
  std::printf("%d pictures, %.1f s of audio%s\n", result.Pictures, result.AudioSeconds,
              StopRequested() ? ", ended by a signal" : "");
  return result.SaveFailures > 0 ? kExitReadOrSave : 0;
}

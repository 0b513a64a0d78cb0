// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecordingDecoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>

#include "app/ReceptionEngine.h"
#include "app/TerminationRequest.h"
#include "netaudio/UdpAudioReceiver.h"
#include "reception/PlainToneDetector.h"
#include "reception/RecordingReader.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {

// Audio seconds between attempts to write pictures that wait while nothing
// else is being saved.
constexpr double kRetrySeconds = 30.0;

// Error boxes and complaints become lines on stderr; questions are answered
// Yes, as an operator who wants the picture would.
class StderrMessages : public Messages {
 public:
  StderrMessages(std::string recording, const RecordingDecoder::MessageSink& sink)
      : recording_(std::move(recording)), sink_(sink) {}
  void Beep() override {}
  void Error(std::string_view text) override {
    ++Errors;
    Say(text);
  }
  bool Confirm(std::string_view) override { return true; }
  void Say(std::string_view text) {
    const std::string line = "tarnwell-decode: " + recording_ + ": " + std::string(text) + "\n";
    if (sink_) {
      sink_(line);
    } else {
      std::fputs(line.c_str(), stderr);
    }
  }
  int Errors = 0;

 private:
  std::string recording_;
  const RecordingDecoder::MessageSink& sink_;
};

// The decoder works the receive controls as an operator would.
void Press(ReceptionEngine& e, Button button, bool down) { e.Controls.Press(button, down, true); }

void StartManualSweep(ReceptionEngine& e) { Press(e, Button::Button2, true); }

}  // namespace

DecodeResult RecordingDecoder::DecodeFile(const std::string& path, const PictureSink& onPicture,
                                          const MessageSink& onMessage) const {
  RecordingReader reader;
  std::string error;
  if (!reader.Open(path, error)) {
    DecodeResult result;
    result.Readable = false;
    result.Error = error;
    return result;
  }
  const std::string stem = std::filesystem::path(path).stem().string();
  return Decode([&reader](std::int16_t* out, std::size_t n) { return reader.Read(out, n); }, path, stem, onPicture,
                onMessage, false);
}

DecodeResult RecordingDecoder::DecodeStream(int fd, const PictureSink& onPicture, const MessageSink& onMessage) const {
  const std::string label = "standard input";
  const StoppableStream relay(fd);
  RecordingReader reader;
  std::string error;
  RawStreamFormat raw;
  raw.RateHz = options_.RawRateHz;
  if (!reader.OpenStream(relay.Fd(), label, raw, error)) {
    DecodeResult result;
    result.Readable = false;
    result.Error = error;
    return result;
  }
  DecodeResult result = Decode([&reader](std::int16_t* out, std::size_t n) { return reader.Read(out, n); }, label,
                               "stdin", onPicture, onMessage, true);
  if (result.AudioSeconds == 0.0) {
    result.Readable = false;
    result.Error = "Standard input ended before any audio arrived.";
  }
  return result;
}

DecodeResult RecordingDecoder::DecodeUdp(const PictureSink& onPicture, const MessageSink& onMessage) const {
  UdpAudioReceiver receiver;
  UdpReceiverOptions udp;
  udp.Address = options_.UdpAddress;
  udp.RateHz = options_.UdpRateHz;
  std::string error;
  if (!receiver.Open(udp, error)) {
    DecodeResult result;
    result.Readable = false;
    result.Error = error;
    return result;
  }
  auto say = [&](const std::string& line) {
    if (onMessage) {
      onMessage("tarnwell-decode: " + line + "\n");
    } else {
      std::fprintf(stderr, "tarnwell-decode: %s\n", line.c_str());
    }
  };
  say("listening for audio on " + receiver.Label());
  const int idleMs = options_.UdpTimeoutSeconds * 1000;
  bool ended = false;
  bool oddReported = false;
  auto read = [&](std::int16_t* out, std::size_t n) -> std::size_t {
    if (ended) return 0;
    UdpAudioReceiver::ReadEnd end = UdpAudioReceiver::ReadEnd::Full;
    const std::size_t got = receiver.Read(out, n, idleMs, end);
    if (end != UdpAudioReceiver::ReadEnd::Full) ended = true;
    if (!oddReported && receiver.OddDatagrams() > 0) {
      oddReported = true;
      say(receiver.OddDatagramText());
    }
    return got;
  };
  DecodeResult result = Decode(read, receiver.Label(), "udp", onPicture, onMessage, true);
  if (receiver.DroppedSamples() > 0)
    say(receiver.Label() + ": " + std::to_string(receiver.DroppedSamples()) +
        " samples were dropped because decoding fell behind");
  if (result.AudioSeconds == 0.0) {
    result.Readable = false;
    result.Error = "No audio arrived on " + receiver.Label() + ".";
  }
  return result;
}

DecodeResult RecordingDecoder::DecodeSamples(const std::int16_t* samples, std::size_t count, const std::string& stem,
                                             const PictureSink& onPicture) const {
  std::size_t position = 0;
  auto read = [&](std::int16_t* out, std::size_t n) {
    const std::size_t take = std::min(n, count - position);
    std::copy(samples + position, samples + position + take, out);
    position += take;
    return take;
  };
  return Decode(read, stem, stem, onPicture, nullptr, false);
}

DecodeResult RecordingDecoder::Decode(const SampleSource& read, const std::string& label, const std::string& stem,
                                      const PictureSink& onPicture, const MessageSink& onMessage,
                                      bool live) const {
  DecodeResult result;
  auto engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *engine;
  StderrMessages messages(label, onMessage);
  e.Window.Set(nullptr, &messages, nullptr);
  // Nobody looks at the spectrum here; it would cost a tenth of the time.
  e.State.SpectrumOn = 0;

  e.Settings.RpmIndex = options_.LinesPerMinute == 60 ? 1 : 0;
  e.Settings.SyncLengthIndex = std::max(0, SyncLengthIndexForMs(options_.SyncMs));
  e.DeriveLineParameters();
  e.Settings.SyncLevelThreshold = options_.SyncLevel;
  e.Settings.SyncDetectLimit = options_.SyncDetect;
  e.Settings.LockCount = options_.LockCount;
  e.Settings.FullLockReleaseCount = options_.ReleaseCount;
  e.Settings.SyncCaptureRange = options_.CaptureRange;
  e.Settings.ToneDetectTime = options_.ToneTime;
  e.Settings.RobustReception = options_.Robust;
  if (options_.Robust && options_.HavePpm) e.Robust.Lines.SetManualClockPpm(options_.Ppm);
  // Only listens: whether the standard chain missed a transmission.
  PlainToneDetector plainTones;
  int plainStartRun = 0;
  bool startHeard = false;
  int phasingLines = 0;

  double nowSeconds = 0.0;       // end of the buffer being processed
  double sweepStartSeconds = -1; // when the sweep of the current picture began; -1 none
  int pictureNumber = 0;
  e.AutoSave.Kind = options_.Format;
  if (options_.Format == AutoSaveKind::Chart) e.CollectCharts(options_.KeepAll);
  e.AutoSave.AutoSaveSize = options_.PictureSize;
  e.AutoSave.Turned = options_.Turned;
  e.AutoSave.WorkFolder = options_.OutputFolder;
  e.Settings.RestartSweepAtEnd = options_.RestartSweep;
  const bool numbered = options_.Names == DecodeOptions::Naming::Number ||
                        (options_.Names == DecodeOptions::Naming::Default && !live);
  if (numbered) {
    e.AutoSave.NameHook = [&] {
      char number[16];
      std::snprintf(number, sizeof number, "%03d", ++pictureNumber);
      return stem + "-" + number;
    };
  }  // else the receiver's own naming by local date and time
  // When each picture that waits was received, oldest first, as they are written.
  std::deque<std::pair<double, double>> waitingTimes;
  int givenUp = 0;
  int troubles = 0;
  e.AutoSave.OnSaved = [&](const SavedPicture& saved) {
    DecodedPicture picture{saved.Path, saved.Lines, sweepStartSeconds >= 0 ? sweepStartSeconds : nowSeconds,
                           nowSeconds};
    if (saved.Late && !waitingTimes.empty()) {
      std::tie(picture.StartSeconds, picture.StopSeconds) = waitingTimes.front();
      waitingTimes.pop_front();
    } else {
      // A sweep that goes on after the save starts the next picture now.
      sweepStartSeconds = nowSeconds;
      if (options_.Robust) {
        picture.LinesPerMinute = e.Robust.LinesPerMinute();
        picture.Ioc = e.Robust.Ioc();
        const double phasingEnd = e.Robust.Lines.PictureStartSample();
        picture.PhasingEndSeconds = phasingEnd >= 0 ? phasingEnd / kSampleRateHz : -1.0;
        const double stop = e.Robust.StopSignalSample();
        picture.StopSignalSeconds = stop >= 0 ? stop / kSampleRateHz : -1.0;
      }
    }
    result.Pictures.push_back(picture);
    if (onPicture) onPicture(picture);
  };
  e.AutoSave.OnTrouble = [&](const SaveTrouble& trouble) {
    ++troubles;
    std::string line;
    if (trouble.Dropped) {
      ++givenUp;
      if (!waitingTimes.empty()) waitingTimes.pop_front();
      line = "gave up the picture for " + trouble.Path + ": " + trouble.Reason;
    } else {
      waitingTimes.emplace_back(sweepStartSeconds >= 0 ? sweepStartSeconds : nowSeconds, nowSeconds);
      sweepStartSeconds = nowSeconds;
      line = "cannot write " + trouble.Path + " (" + trouble.Reason +
             "); the picture is kept and written as soon as the folder takes it (" +
             std::to_string(trouble.Waiting) + " waiting)";
    }
    messages.Say(line);
  };

  // The end of the sweep saves in both modes, so auto save is armed in both
  // (with its settings accepted: the options above are its settings).
  if (options_.Manual) {
    Press(e, Button::SpeedButton3, true);
    StartManualSweep(e);
    sweepStartSeconds = 0.0;
  } else {
    Press(e, Button::Button3, true);
    Press(e, Button::SpeedButton3, true);
  }

  std::int16_t buffer[kBufferSamples];
  std::size_t samplesFed = 0;
  double lastRetrySeconds = 0.0;
  for (;;) {
    // A stop request ends the input here, as the end of a recording would.
    if (StopRequested()) {
      result.Stopped = true;
      break;
    }
    const std::size_t got = read(buffer, kBufferSamples);
    if (got == 0) {
      result.Stopped = StopRequested();
      break;
    }
    // The last, partial buffer is padded with silence.
    std::fill(buffer + got, buffer + kBufferSamples, std::int16_t{0});
    samplesFed += got;
    nowSeconds = static_cast<double>(samplesFed) / kSampleRateHz;

    const bool wasSweeping = e.State.Sweeping != 0;
    e.ProcessSamples(buffer);

    if (!options_.Robust) {
      plainTones.Process(buffer);
      plainStartRun = plainTones.Heard() && std::fabs(plainTones.FrequencyHz() - 300.0) < 30.0 ? plainStartRun + 1 : 0;
      if (plainStartRun > options_.ToneTime + 1 || e.State.StartToneCount > options_.ToneTime) startHeard = true;
      if (e.State.BuffersInLine == 0 && e.State.PhasingLine) ++phasingLines;
    }

    if (!wasSweeping && e.State.Sweeping) sweepStartSeconds = nowSeconds;
    if (!e.State.Sweeping) {
      // A manual sweep that reached the right edge and was saved goes on into
      // a new picture, as the operator would press the sweep button again.
      const bool savedAtEdge = wasSweeping && e.State.SweepColumn == 0;
      if (options_.Manual && options_.RestartSweep && savedAtEdge) {
        StartManualSweep(e);
        sweepStartSeconds = nowSeconds;
      } else {
        sweepStartSeconds = -1;
        // Between pictures: the folder may take what waits again.
        if (e.Saver.Waiting() > 0 && nowSeconds - lastRetrySeconds >= kRetrySeconds) {
          lastRetrySeconds = nowSeconds;
          e.Saver.RetryWaiting();
        }
      }
    }
  }
  result.AudioSeconds = static_cast<double>(samplesFed) / kSampleRateHz;

  // The recording ended (or was stopped) in the middle of a picture: keep
  // what was received.
  if (e.State.LineCount > 0) {
    if (sweepStartSeconds < 0) sweepStartSeconds = nowSeconds;
    Press(e, Button::Button2, false);
    e.SavePicture();
  }
  // A last chance for the pictures that wait.
  e.Saver.RetryWaiting();

  result.ClockText = options_.Robust ? e.Robust.ClockText() : std::string();
  // A picture that started but could not be saved is reported as such, not
  // as a transmission that never started.
  result.SignalsWithoutPicture = !options_.Robust && !options_.Manual && result.Pictures.empty() &&
                                 troubles == 0 && messages.Errors == 0 && (startHeard || phasingLines >= 5);
  result.SaveFailures = static_cast<int>(e.Saver.Waiting()) + givenUp + messages.Errors;
  if (e.Saver.Waiting() > 0)
    messages.Say(std::to_string(e.Saver.Waiting()) + " picture(s) could not be saved and are lost");
  if (result.SaveFailures > 0) result.Error = "a picture could not be saved into \"" + options_.OutputFolder + "\"";
  return result;
}

}  // namespace tarnwell

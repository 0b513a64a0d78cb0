// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecordingDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/ReceptionEngine.h"
#include "reception/PlainToneDetector.h"
#include "reception/RecordingReader.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {


// Error boxes become lines on stderr; questions are answered Yes, as an
// operator who wants the picture would.
class StderrMessages : public Messages {
 public:
  StderrMessages(std::string recording, std::string folder, const RecordingDecoder::MessageSink& sink)
      : recording_(std::move(recording)), folder_(std::move(folder)), sink_(sink) {}
  void Beep() override {}
  void Error(std::string_view text) override {
    ++Errors;
    const std::string line = "tarnwell-decode: " + recording_ + ": " + std::string(text) +
                             " (a picture could not be saved into \"" + folder_ + "\")\n";
    if (sink_) {
      sink_(line);
    } else {
      std::fputs(line.c_str(), stderr);
    }
  }
  bool Confirm(std::string_view) override { return true; }
  int Errors = 0;

 private:
  std::string recording_;
  std::string folder_;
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
  RecordingReader reader;
  std::string error;
  RawStreamFormat raw;
  raw.RateHz = options_.RawRateHz;
  if (!reader.OpenStream(fd, label, raw, error)) {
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
  StderrMessages messages(label, options_.OutputFolder, onMessage);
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
  e.AutoSave.OnSaved = [&](const std::string& path, int lines) {
    DecodedPicture picture{path, lines, sweepStartSeconds >= 0 ? sweepStartSeconds : nowSeconds, nowSeconds};
    if (options_.Robust) {
      picture.LinesPerMinute = e.Robust.LinesPerMinute();
      picture.Ioc = e.Robust.Ioc();
      const double phasingEnd = e.Robust.Lines.PictureStartSample();
      picture.PhasingEndSeconds = phasingEnd >= 0 ? phasingEnd / kSampleRateHz : -1.0;
      const double stop = e.Robust.StopSignalSample();
      picture.StopSignalSeconds = stop >= 0 ? stop / kSampleRateHz : -1.0;
    }
    result.Pictures.push_back(picture);
    if (onPicture) onPicture(picture);
    // A sweep that goes on after the save starts the next picture now.
    sweepStartSeconds = nowSeconds;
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
  for (;;) {
    const std::size_t got = read(buffer, kBufferSamples);
    if (got == 0) break;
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
      const bool savedAtEdge = wasSweeping && e.State.SweepColumn == 0 && messages.Errors == 0;
      if (options_.Manual && options_.RestartSweep && savedAtEdge) {
        StartManualSweep(e);
        sweepStartSeconds = nowSeconds;
      } else {
        sweepStartSeconds = -1;
      }
    }
  }
  result.AudioSeconds = static_cast<double>(samplesFed) / kSampleRateHz;

  // The recording ended in the middle of a picture: keep what was received.
  if (e.State.LineCount > 0 && messages.Errors == 0) {
    if (sweepStartSeconds < 0) sweepStartSeconds = nowSeconds;
    Press(e, Button::Button2, false);
    e.SavePicture();
  }

  result.ClockText = options_.Robust ? e.Robust.ClockText() : std::string();
  // A picture that started but could not be saved is reported as such, not
  // as a transmission that never started.
  result.SignalsWithoutPicture = !options_.Robust && !options_.Manual && result.Pictures.empty() &&
                                 messages.Errors == 0 && (startHeard || phasingLines >= 5);
  result.SaveFailures = messages.Errors;
  if (result.SaveFailures > 0) result.Error = "a picture could not be saved into \"" + options_.OutputFolder + "\"";
  return result;
}

}  // namespace tarnwell

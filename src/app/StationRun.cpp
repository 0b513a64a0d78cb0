// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StationRun.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/ReceptionEngine.h"
#include "picture/Progress.h"
#include "rig/RigWorker.h"
#include "station/ChartPage.h"
#include "station/SafeFile.h"
#include "station/ScheduleFollower.h"
#include "station/Thumbnail.h"
#include "storage/DataFile.h"
#include "storage/ExportPicture.h"
#include "storage/PictureWriter.h"

namespace tarnwell {

namespace {

namespace fs = std::filesystem;

// Error boxes of the receiver become lines on standard error; nobody is
// there to answer a question, so every question is answered Yes.
class StationMessages : public Messages {
 public:
  explicit StationMessages(std::FILE* err) : err_(err) {}
  void Beep() override {}
  void Error(std::string_view text) override {
    ++Errors;
    std::string line(text);
    for (char& c : line) c = c == '\n' ? ' ' : c;
    std::fprintf(err_, "tarnwell-station: %s\n", line.c_str());
  }
  bool Confirm(std::string_view) override { return true; }
  int Errors = 0;

 private:
  std::FILE* err_;
};

void Press(ReceptionEngine& e, Button button, bool down) { e.Controls.Press(button, down, true); }

// Automatic control and saving, as the follower wants them before each
// transmission (a failed save releases them).
void Arm(ReceptionEngine& e) {
  if (!e.State.AutoControlArmed) Press(e, Button::Button3, true);
  if (!e.State.AutoSaveArmed) Press(e, Button::SpeedButton3, true);
}

std::string Describe(const Transmission& t) {
  return FormatUtcMinute(t.Start) + " " + t.Station + (t.Contents.empty() ? "" : ", " + t.Contents);
}

}  // namespace

StationRun::StationRun(const StationOptions& options, Schedule schedule, std::FILE* out, std::FILE* err, Clock clock)
    : options_(options), schedule_(std::move(schedule)), out_(out), err_(err), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<UtcSeconds>(std::time(nullptr)); };
}

StationRunResult StationRun::Run(const SampleSource& read, const volatile std::sig_atomic_t* stop) {
  StationRunResult result;
  auto engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *engine;
  StationMessages messages(err_);
  e.Window.Set(nullptr, &messages, nullptr);
  e.State.SpectrumOn = 0;
  e.Settings.RpmIndex = options_.LinesPerMinute == 60 ? 1 : 0;
  e.DeriveLineParameters();
  e.Settings.RobustReception = options_.Robust;

  ScheduleFollower follower;
  follower.SetSchedule(schedule_);
  std::vector<FollowedStation> followed;
  for (const ScheduleStation& s : schedule_.Stations) {
    if (ContainsIgnoringCase(s.Name, options_.StationText)) followed.push_back({s.Name, options_.Khz});
  }
  follower.SetStations(followed);
  follower.SetOn(true);

  std::unique_ptr<RigWorker> rig;
  if (options_.HaveRig) rig = std::make_unique<RigWorker>();
  auto reportTuning = [&] {
    if (!rig) return;
    for (const RigJobDone& done : rig->TakeFinished()) {
      if (done.Outcome.Ok) {
        std::fprintf(out_, "receiver at %lld Hz %s for %s\n", static_cast<long long>(done.Outcome.FrequencyHz),
                     done.Outcome.Mode.c_str(), done.Job.Label.c_str());
      } else {
        ++result.TuneFailures;
        std::fprintf(err_, "tarnwell-station: receiver at %s not tuned for %s: %s\n",
                     FormatRigAddress(done.Job.Address).c_str(), done.Job.Label.c_str(), done.Outcome.Error.c_str());
      }
    }
    std::fflush(out_);
  };

  const UtcSeconds startUtc = options_.HaveAt ? options_.At : clock_();
  std::uint64_t samplesFed = 0;
  auto now = [&]() -> UtcSeconds {
    if (!options_.HaveAt) return clock_();
    return startUtc + static_cast<UtcSeconds>(samplesFed / kSampleRateHz);
  };

  ChartPage page(options_.OutputFolder);
  page.Load();
  const fs::path folder(options_.OutputFolder);
  UtcSeconds pictureStart = -1;
  SilentProgress silent;

  e.AutoSave.Kind = AutoSaveKind::Png;
  e.AutoSave.AutoSaveSize = options_.PictureSize;
  e.AutoSave.Turned = options_.Turned;
  e.AutoSave.WorkFolder = options_.OutputFolder;
  e.Settings.RestartSweepAtEnd = true;
  e.AutoSave.NameHook = [&] { return follower.PictureName(pictureStart >= 0 ? pictureStart : now()); };
  // Called with the picture still in the store: the data file and the
  // thumbnail come from it, then the page.
  e.AutoSave.OnSaved = [&](const std::string& path, int lines) {
    ++result.Pictures;
    const UtcSeconds began = pictureStart >= 0 ? pictureStart : now();
    const std::string stem = fs::path(path).stem().string();
    ChartEntry entry;
    entry.File = fs::path(path).filename().string();
    entry.Time = began;
    if (const auto slot = follower.SlotAt(began)) {
      entry.Time = slot->Start;
      entry.Station = slot->Station;
      entry.Contents = slot->Contents;
      if (const double khz = follower.KhzFor(*slot); khz > 0) entry.Khz = FormatKhz(khz);
    }
    std::string reason;
    if (options_.DataFile) {
      const std::string dataPath = (folder / (stem + ".orv")).string();
      const PictureHeader header{lines, e.Picture.ColourType, e.Picture.ColourInvert};
      const bool written = WriteFileSafely(dataPath, [&](std::FILE* f) {
        return WriteDataFile(f, e.Picture.Store, header, 100, silent) == WriteResult::Written;
      }, reason);
      if (!written) {
        ++result.SaveFailures;
        std::fprintf(err_, "tarnwell-station: %s cannot be written (%s)\n", dataPath.c_str(), reason.c_str());
      }
    }
    const Bitmap24 small = Thumbnail(BuildExportBitmap(e.Picture.Store.Row(0), lines, 1, options_.Turned,
                                                       e.Picture.ColourType, e.Picture.ColourInvert, 100, silent));
    std::error_code ec;
    fs::create_directories(folder / ChartPage::kThumbnailFolder, ec);
    const std::string thumbRelative = std::string(ChartPage::kThumbnailFolder) + "/" + stem + ".png";
    const PictureWriteResult thumb = WritePictureFile(small, PictureFormat::Png, (folder / thumbRelative).string());
    if (thumb.Written) {
      entry.Thumbnail = thumbRelative;
      entry.ThumbnailWidth = small.Width();
      entry.ThumbnailHeight = small.Height();
    } else {
      std::fprintf(err_, "tarnwell-station: the thumbnail %s cannot be written (%s)\n", thumbRelative.c_str(),
                   thumb.Reason.c_str());
    }
    std::string error;
    if (!page.Add(entry, error)) {
      ++result.SaveFailures;
      std::fprintf(err_, "tarnwell-station: %s\n", error.c_str());
    }
    std::fprintf(out_, "%s\t%d lines\t%s\t%s\n", path.c_str(), lines, entry.Station.c_str(), entry.Contents.c_str());
    std::fflush(out_);
    // A sweep that goes on after the save starts the next picture now.
    pictureStart = now();
  };

  // Listening from the start: pictures outside the slots are kept too.
  Arm(e);
  UtcSeconds lastTick = now() - 1;
  std::int16_t buffer[kBufferSamples];
  for (;;) {
    if (stop != nullptr && *stop != 0) break;
    const UtcSeconds t = now();
    if (t != lastTick) {
      lastTick = t;
      for (const FollowerAction& action : follower.Tick(t)) {
        if (action.What == FollowerAction::Kind::Arm) {
          Arm(e);
          continue;
        }
        std::fprintf(out_, "%s UTC: %s on %s kHz, dial %.1f kHz USB\n", FormatUtcMinute(t).c_str(),
                     Describe(action.For).c_str(), FormatKhz(action.Khz).c_str(), action.DialHz / 1000.0);
        std::fflush(out_);
        if (rig) rig->Submit({options_.Rig, action.DialHz, Describe(action.For)});
      }
      reportTuning();
    }
    const std::size_t got = read(buffer, kBufferSamples);
    if (got == 0) break;
    std::fill(buffer + got, buffer + kBufferSamples, std::int16_t{0});
    samplesFed += got;
    const bool wasSweeping = e.State.Sweeping != 0;
    e.ProcessSamples(buffer);
    if (!wasSweeping && e.State.Sweeping) pictureStart = now();
    if (!e.State.Sweeping && !wasSweeping) pictureStart = -1;
  }
  result.AudioSeconds = static_cast<double>(samplesFed) / kSampleRateHz;

  // The input ended or we were asked to stop in the middle of a picture:
  // keep what was received.
  if (e.State.LineCount > 0) {
    if (pictureStart < 0) pictureStart = now();
    Press(e, Button::Button2, false);
    e.SavePicture();
  }
  if (rig) {
    rig->WaitIdle();
    reportTuning();
  }
  result.SaveFailures += messages.Errors;
  return result;
}

}  // namespace tarnwell

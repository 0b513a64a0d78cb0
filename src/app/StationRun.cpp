// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StationRun.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "app/ReceptionEngine.h"
#include "files/FileWriter.h"
#include "picture/Progress.h"
#include "rig/RigWorker.h"
#include "station/ChartPage.h"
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
  // The stream is borrowed: it has to stay open as long as this object and is not closed here.
  explicit StationMessages(std::FILE* err) : err_(err) {}
  void Beep() override {}
  void Error(std::string_view text) override {
    ++Errors;
    std::string line(text);
    // Line breaks in a box's text become spaces, so that one error stays one line of the log.
    for (char& c : line) c = c == '\n' ? ' ' : c;
    std::fprintf(err_, "tarnwell-station: %s\n", line.c_str());
  }
  bool Confirm(std::string_view) override { return true; }
  // Added to the save failures when the run ends, so a single error reported by the receiver is
  // enough for exit status 1.
  int Errors = 0;

 private:
  std::FILE* err_;
};

void Press(ReceptionEngine& e, Button button, bool down) { e.Controls.Press(button, down, true); }

// Automatic control and saving, as the follower wants them before each
// transmission.
void Arm(ReceptionEngine& e) {
  // Each button is pressed only while its flag is off, so Arm can be repeated before every
  // transmission without disturbing what is already armed.
  if (!e.State.AutoControlArmed) Press(e, Button::Button3, true);
  if (!e.State.AutoSaveArmed) Press(e, Button::SpeedButton3, true);
}

// Gives "2024-03-01 06:00 Name, Contents", without the comma when there are no contents. Used for
// the log line and as the label of the tuning job, so both name a transmission alike.
std::string Describe(const Transmission& t) {
  return FormatUtcMinute(t.Start) + " " + t.Station + (t.Contents.empty() ? "" : ", " + t.Contents);
}

}  // namespace

StationRun::StationRun(const StationOptions& options, Schedule schedule, std::FILE* out, std::FILE* err, Clock clock)
    : options_(options), schedule_(std::move(schedule)), out_(out), err_(err), clock_(std::move(clock)) {
  // An empty clock means the system clock. Run uses the clock only without --at; otherwise time is
  // counted from the audio.
  if (!clock_) clock_ = [] { return static_cast<UtcSeconds>(std::time(nullptr)); };
}

// One loop on the calling thread drives everything: it ticks the follower, collects tuning
// results, reads audio and feeds it to the engine in whole buffers. The engine calls back into the
// AutoSave hooks set below, which name a picture, then add it to the page or put it in the waiting
// list. The hooks capture local variables by reference, so they are good only during this call.
StationRunResult StationRun::Run(const SampleSource& read, const StopCheck& stop) {
  StationRunResult result;
  auto engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *engine;
  StationMessages messages(err_);
  e.Window.Set(nullptr, &messages, nullptr);
  e.State.SpectrumOn = 0;
  // The speed has to be set before DeriveLineParameters, which works out the line parameters from
  // the settings.
  e.Settings.RpmIndex = options_.LinesPerMinute == 60 ? 1 : 0;
  e.DeriveLineParameters();
  e.Settings.RobustReception = options_.Robust;

  ScheduleFollower follower;
  follower.SetSchedule(schedule_);
  std::vector<FollowedStation> followed;
  for (const ScheduleStation& s : schedule_.Stations) {
    // The same name test as the check in main, so a station accepted there is followed here. A Khz
    // of 0 leaves each transmission on the first frequency of its group.
    if (ContainsIgnoringCase(s.Name, options_.StationText)) followed.push_back({s.Name, options_.Khz});
  }
  follower.SetStations(followed);
  follower.SetOn(true);

  // Stays null without --rig, and each use tests for that.
  std::unique_ptr<RigWorker> rig;
  if (options_.HaveRig) rig = std::make_unique<RigWorker>();
  auto reportTuning = [&] {
    if (!rig) return;
    for (const RigJobDone& done : rig->TakeFinished()) {
      if (done.Outcome.Ok) {
        std::fprintf(out_, "receiver at %lld Hz %s for %s\n", static_cast<long long>(done.Outcome.FrequencyHz),
                     done.Outcome.Mode.c_str(), done.Job.Label.c_str());
      } else {
        // Counted apart from the save failures: a receiver that cannot be tuned is reported but
        // does not change the exit status, and reception goes on.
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
    // With --at, time advances only with the samples fed: a start of 06:00:00 and 90 ×
    // kSampleRateHz samples give 06:01:30. The division drops part seconds. A recording read
    // faster than real time thus still meets its slots at the right places.
    return startUtc + static_cast<UtcSeconds>(samplesFed / kSampleRateHz);
  };

  ChartPage page(options_.OutputFolder);
  page.Load();
  const fs::path folder(options_.OutputFolder);
  // -1 means that no picture is under way; NameHook then falls back to the present time.
  UtcSeconds pictureStart = -1;
  SilentProgress silent;

  // What the page will say of a picture, fixed when the picture is named:
  // one that has to wait for its folder keeps its slot.
  auto describe = [&](UtcSeconds began) {
    ChartEntry entry;
    entry.Time = began;
    // A picture begun outside every slot keeps its own start time and has no station, contents or
    // frequency.
    if (const auto slot = follower.SlotAt(began)) {
      entry.Time = slot->Start;
      entry.Station = slot->Station;
      entry.Contents = slot->Contents;
      if (const double khz = follower.KhzFor(*slot); khz > 0) entry.Khz = FormatKhz(khz);
    }
    return entry;
  };
  ChartEntry naming;                // the picture being saved now
  std::deque<ChartEntry> waiting;   // those kept in memory, oldest first
  int givenUp = 0;

  e.AutoSave.Kind = options_.Format;
  if (options_.Format == AutoSaveKind::Chart) e.CollectCharts(options_.KeepAll);
  e.AutoSave.AutoSaveSize = options_.PictureSize;
  e.AutoSave.Turned = options_.Turned;
  e.AutoSave.WorkFolder = options_.OutputFolder;
  e.Settings.RestartSweepAtEnd = true;
  e.AutoSave.NameHook = [&] {
    const UtcSeconds began = pictureStart >= 0 ? pictureStart : now();
    // Has to be filled here, since the save that follows ends in OnSaved or OnTrouble, and both
    // take the page entry from `naming`.
    naming = describe(began);
    return follower.PictureName(began);
  };
  // The data file and the thumbnail are made from the lines just written,
  // which for a picture that waited are its own copy, not the store.
  e.AutoSave.OnSaved = [&](const SavedPicture& saved) {
    ++result.Pictures;
    ChartEntry entry;
    // A late picture is one written after waiting. Its entry is the oldest in `waiting`, which
    // holds as long as OnTrouble adds and removes entries in the same order as the saver.
    if (saved.Late && !waiting.empty()) {
      entry = std::move(waiting.front());
      waiting.pop_front();
    } else {
      entry = naming;
      // A sweep that goes on after the save starts the next picture now.
      pictureStart = now();
    }
    // The name without folder and extension is shared by the picture, its .orv file and its
    // thumbnail, so the three can be matched.
    const std::string stem = fs::path(saved.Path).stem().string();
    entry.File = fs::path(saved.Path).filename().string();
    if (options_.DataFile) {
      const std::string dataPath = (folder / (stem + ".orv")).string();
      const PictureHeader header{saved.Lines, saved.ColourType, saved.ColourInvert};
      FileWriter writer;
      // Commit is reached only when opening and writing both succeeded. A failure counts toward
      // the exit status, but the picture itself is saved and still goes on the page.
      const bool written = writer.Open(dataPath) &&
                           WriteDataFile(writer.Stream(), saved.Levels, header, 100, silent) == WriteResult::Written &&
                           writer.Commit();
      if (!written) {
        ++result.SaveFailures;
        std::fprintf(err_, "tarnwell-station: %s cannot be written (%s)\n", dataPath.c_str(),
                     writer.Reason().empty() ? "write error" : writer.Reason().c_str());
      }
    }
    // A chart's thumbnail is made from the chart itself: its proportions,
    // without the phasing lines.
    Bitmap24 picture;
    if (saved.Chart != nullptr && saved.Chart->Height > 0) {
      const GreyImage& chart = *saved.Chart;
      picture.Resize(chart.Width, chart.Height);
      for (int y = 0; y < chart.Height; ++y) {
        // The chart holds one byte per pixel with rows packed at Width bytes, and the bitmap takes
        // three: pixel 2 fills bytes 6, 7 and 8 with the same grey. The cast makes the row offset
        // a size_t product, which a tall chart cannot overflow as it could an int.
        const std::uint8_t* from = chart.Levels.data() + static_cast<std::size_t>(y) * chart.Width;
        std::uint8_t* to = picture.Row(y);
        for (int x = 0; x < chart.Width; ++x) to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
      }
    } else {
      picture = BuildExportBitmap(saved.Levels, saved.Lines, 1, options_.Turned, saved.ColourType, saved.ColourInvert,
                                  100, silent);
    }
    const Bitmap24 small = Thumbnail(picture);
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, writing the thumbnail
    // fails just below and is reported there.
    fs::create_directories(folder / ChartPage::kThumbnailFolder, ec);
    const std::string thumbRelative = std::string(ChartPage::kThumbnailFolder) + "/" + stem + ".png";
    const PictureWriteResult thumb = WritePictureFile(small, PictureFormat::Png, (folder / thumbRelative).string());
    // Without a thumbnail the entry is still added, and the failure is reported but not counted.
    if (thumb.Written) {
      entry.Thumbnail = thumbRelative;
      entry.ThumbnailWidth = small.Width();
      entry.ThumbnailHeight = small.Height();
    } else {
      std::fprintf(err_, "tarnwell-station: the thumbnail %s cannot be written (%s)\n", thumbRelative.c_str(),
                   thumb.Reason.c_str());
    }
    // Copied now because the entry is moved into the page on the next step, while the log line
    // after it needs both texts.
    const std::string station = entry.Station, contents = entry.Contents;
    std::string error;
    if (!page.Add(std::move(entry), error)) {
      ++result.SaveFailures;
      std::fprintf(err_, "tarnwell-station: %s\n", error.c_str());
    }
    std::fprintf(out_, "%s\t%d lines\t%s\t%s\n", saved.Path.c_str(), saved.Lines, station.c_str(), contents.c_str());
    std::fflush(out_);
  };
  // No box and no end: the picture waits and reception goes on.
  e.AutoSave.OnTrouble = [&](const SaveTrouble& trouble) {
    // The saver has given up a picture that was waiting, so its entry, the oldest, has to go too;
    // otherwise later pictures would get the wrong station and time on the page.
    if (trouble.Dropped) {
      ++givenUp;
      if (!waiting.empty()) waiting.pop_front();
      std::fprintf(err_, "tarnwell-station: gave up the picture for %s: %s\n", trouble.Path.c_str(),
                   trouble.Reason.c_str());
      return;
    }
    // The entry is kept as it was named, so a picture written an hour later still carries its own
    // slot. As after a successful save, a sweep that goes on begins the next picture now.
    waiting.push_back(naming);
    pictureStart = now();
    std::fprintf(err_,
                 "tarnwell-station: cannot write %s (%s); the picture is kept and written as soon as the folder "
                 "takes it (%d waiting)\n",
                 trouble.Path.c_str(), trouble.Reason.c_str(), trouble.Waiting);
  };

  // Listening from the start: pictures outside the slots are kept too.
  Arm(e);
  // One second back, so that the first pass differs from it and ticks the follower at once.
  UtcSeconds lastTick = now() - 1;
  std::int16_t buffer[kBufferSamples];
  std::size_t filled = 0;
  double lastRetrySeconds = 0.0;
  for (;;) {
    if (stop && stop()) break;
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
        // Only hands the job over; reportTuning collects the outcome on a later pass, or after the
        // loop.
        if (rig) rig->Submit({options_.Rig, action.DialHz, Describe(action.For)});
      }
    }
    reportTuning();
    bool ended = false;
    // A read may bring less than asked for, even nothing, so each one continues where the last
    // stopped.
    filled += read(buffer + filled, kBufferSamples - filled, ended);
    // Whole buffers only, but for the last piece of the input.
    if (filled < static_cast<std::size_t>(kBufferSamples) && !(ended && filled > 0)) {
      if (ended) break;
      continue;
    }
    // Only the last piece of the input is short; the rest of its buffer becomes silence.
    // samplesFed grows by the real samples alone, so the padding counts neither in the clock nor
    // in the seconds reported.
    std::fill(buffer + filled, buffer + kBufferSamples, std::int16_t{0});
    samplesFed += filled;
    filled = 0;
    const bool wasSweeping = e.State.Sweeping != 0;
    e.ProcessSamples(buffer);
    // The engine starts a sweep inside ProcessSamples, so the change is seen by comparing before
    // and after. The start is thus known to within one buffer.
    if (!wasSweeping && e.State.Sweeping) pictureStart = now();
    if (!e.State.Sweeping) {
      // Cleared only when the sweep was already off before this buffer, so the start time outlives
      // the buffer in which the sweep ends.
      if (!wasSweeping) pictureStart = -1;
      // Between pictures: the folder may take what waits again.
      const double seconds = static_cast<double>(samplesFed) / kSampleRateHz;
      // The wait between retries is measured in audio received, not by the clock, and no retry is
      // made while a picture is being swept.
      if (e.Saver.Waiting() > 0 && seconds - lastRetrySeconds >= kRetrySeconds) {
        lastRetrySeconds = seconds;
        e.Saver.RetryWaiting();
      }
    }
    if (ended) break;
  }
  result.AudioSeconds = static_cast<double>(samplesFed) / kSampleRateHz;

  // The input ended or we were asked to stop in the middle of a picture:
  // keep what was received.
  if (e.State.LineCount > 0) {
    // NameHook names the picture from this, so a start is set even when none was noted.
    if (pictureStart < 0) pictureStart = now();
    Press(e, Button::Button2, false);
    e.SavePicture();
  }
  // A last chance for the pictures that wait.
  e.Saver.RetryWaiting();
  if (e.Saver.Waiting() > 0)
    std::fprintf(err_, "tarnwell-station: %zu picture(s) could not be saved and are lost\n", e.Saver.Waiting());
  if (rig) {
    // Waits for the tuning jobs still under way, so that the last report below includes them.
    rig->WaitIdle();
    reportTuning();
  }
  // Joins the errors the receiver reported, the pictures given up and those still waiting to the
  // data file and page failures counted on the way: 1 + 2 + 1 + 0 makes 4. Anything above 0 gives
  // exit status 1.
  result.SaveFailures += messages.Errors + givenUp + static_cast<int>(e.Saver.Waiting());
  return result;
}

}  // namespace tarnwell

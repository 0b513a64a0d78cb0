// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "files/FileWriter.h"
#include "storage/DataFile.h"
#include "storage/ExportPicture.h"
#include "storage/PictureWriter.h"
#include "picture/Dimensions.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

// Saves the finished picture to a file and clears the store for the next one, holding back copies
// of pictures that could not be written. Save first lets WriteWaiting empty the queue, then tries
// the current picture through Write; on failure Keep queues a copy, and the store is cleared
// either way. RetryWaiting runs the same queue without a new picture. Both work inside an
// operation from controls_ and do nothing to the pictures if it is refused. The queue runs oldest
// first and stops at the first failure, which keeps the order of reception.
std::string LabelFor(AutoSaveKind kind) {
  return kind == AutoSaveKind::DataFile ? UiText::tr("受信データ保存中...") : UiText::tr("保存データ処理中...");
}

const char* ExtensionFor(AutoSaveKind kind) {
  switch (kind) {
    case AutoSaveKind::DataFile: return ".orv";
    case AutoSaveKind::Bitmap: return PictureExtension(PictureFormat::Bmp);
    case AutoSaveKind::Jpeg: return PictureExtension(PictureFormat::Jpeg);
    case AutoSaveKind::Png:
    case AutoSaveKind::Chart: return PictureExtension(PictureFormat::Png);
  }
  return "";
}

PictureFormat FormatFor(AutoSaveKind kind) {
  return kind == AutoSaveKind::Bitmap ? PictureFormat::Bmp
         : kind == AutoSaveKind::Jpeg ? PictureFormat::Jpeg
                                      : PictureFormat::Png;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the additions: July is stored as 6 and printed
// as 07.
std::string DateTimeName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return name;
}

// Each branch either sets `path` or returns. True can also mean there was nothing worth writing,
// in which case OnSaved is not called. `reason` is set only when the result is false.
bool AutoSaver::Write(const Kept& p, const std::uint8_t* levels, int progressScale, bool late, std::string& reason) {
  Progress& progress = *seams_.ProgressSeam;
  std::string path;
  if (p.Kind == AutoSaveKind::DataFile) {
    // Two pictures of the same minute both stay: the second takes "-2".
    FileWriter writer;
    if (!writer.Open(p.Path, FileWriter::Naming::Unique)) {
      reason = writer.Reason();
      return false;
    }
    const PictureHeader header{p.LineCount, p.ColourType, p.ColourInvert};
    if (WriteDataFile(writer.Stream(), levels, header, progressScale, progress) != WriteResult::Written) {
      // A failure that left errno at 0 would read as success in words, so it is reported as an I/O
      // error.
      reason = std::strerror(errno != 0 ? errno : EIO);
      return false;  // the writer removes its temporary
    }
    if (!writer.Commit()) {
      reason = writer.Reason();
      return false;
    }
    path = writer.Path();
  } else if (p.Kind == AutoSaveKind::Chart) {
    // Nothing received at all is not worth a file.
    if (p.Chart.Height == 0) return true;
    progress.SetText(UiText::tr("保存中..."));
    progress.LetEventsThrough();
    const PictureWriteResult result = WriteGreyPngFile(p.Chart, p.Path, FileWriter::Naming::Unique);
    if (!result.Written) {
      reason = result.Reason;
      return false;
    }
    path = result.Path;
  } else {
    const ExportDimensions size = ExportPictureDimensions(p.LineCount, p.Size, p.Turned);
    // A picture without a single column is not worth a file (a JPEG cannot
    // even hold one).
    if (size.Width == 0 || size.Height == 0) return true;
    const Bitmap24 bitmap =
        BuildExportBitmap(levels, p.LineCount, p.Size, p.Turned, p.ColourType, p.ColourInvert, progressScale, progress);
    progress.SetText(UiText::tr("保存中..."));
    progress.LetEventsThrough();
    const PictureWriteResult result = WritePictureFile(bitmap, FormatFor(p.Kind), p.Path, FileWriter::Naming::Unique);
    if (!result.Written) {
      reason = result.Reason;
      return false;
    }
    path = result.Path;
  }
  if (options_.OnSaved)
    options_.OnSaved(SavedPicture{path, p.LineCount, late, levels, p.ColourType, p.ColourInvert,
                                  p.Kind == AutoSaveKind::Chart ? &p.Chart : nullptr});
  return true;
}

// The caller must already hold an operation. True means the queue is empty.
bool AutoSaver::WriteWaiting() {
  while (!waiting_.empty()) {
    const Kept& p = waiting_.front();
    seams_.ProgressSeam->SetText(LabelFor(p.Kind));
    // A picture that still cannot be written waits on, with those after it;
    // its trouble was told when it first failed.
    std::string reason;
    if (!Write(p, p.Levels.data(), 50, true, reason)) return false;
    // `p` refers to this entry, so it goes only after Write is done with it.
    waiting_.pop_front();
  }
  return true;
}

// With 16 waiting, the oldest is dropped and reported with 15 left, then the new one is added and
// reported with 16.
void AutoSaver::Keep(Kept picture, const std::string& reason) {
  if (waiting_.size() >= kMaxWaiting) {
    const std::string dropped = waiting_.front().Path;
    waiting_.pop_front();
    if (options_.OnTrouble)
      options_.OnTrouble(SaveTrouble{dropped, "too many pictures waiting", static_cast<int>(waiting_.size()), true});
  }
  // Copied first, because the move below empties the picture's own path.
  const std::string path = picture.Path;
  waiting_.push_back(std::move(picture));
  if (options_.OnTrouble) options_.OnTrouble(SaveTrouble{path, reason, static_cast<int>(waiting_.size()), false});
}

void AutoSaver::Save() {
  const std::string name = options_.NameHook ? options_.NameHook() : DateTimeName();
  Kept current;
  current.LineCount = s_.LineCount;
  current.ColourType = picture_.ColourType;
  current.ColourInvert = picture_.ColourInvert;
  current.Kind = options_.Kind;
  current.Size = options_.AutoSaveSize;
  current.Turned = options_.Turned;
  // Fixed now, so a picture that has to wait keeps the name of its own time, not that of the
  // retry.
  current.Path = (options_.WorkFolder.empty() ? name : options_.WorkFolder + "/" + name) + ExtensionFor(options_.Kind);

  std::optional<OperationScope> operation = controls_.BeginOperation(LockKind::KeepAutomatic, LabelFor(current.Kind));
  // Refused: nothing is written or cleared, and the chart has not been taken.
  if (!operation) return;
  if (current.Kind == AutoSaveKind::Chart && options_.TakeChart) current.Chart = options_.TakeChart();
  Progress& progress = *seams_.ProgressSeam;
  // Older pictures first, so that the files keep the order of reception.
  if (!waiting_.empty()) {
    // The result is not needed; the current picture is tried even if older ones still fail.
    WriteWaiting();
    progress.SetText(LabelFor(current.Kind));
  }
  std::string reason;
  if (!Write(current, picture_.Store.Row(0), 50, false, reason)) {
    // The lines the picture is made of (a picture includes the line at
    // LineCount) wait for a folder that can take them.
    const std::size_t rows = std::min(current.LineCount + 1, kStoreRows);
    const std::uint8_t* first = picture_.Store.Row(0);
    // Taken before the clear below, which would wipe the lines. One copy from row 0 relies on the
    // rows lying one after another.
    current.Levels.assign(first, first + rows * kStoreColumns);
    Keep(std::move(current), reason);
  }

  progress.SetText(UiText::tr("データ初期化中..."));
  // Runs after success and failure alike: by now the picture is written, queued or not worth a
  // file.
  picture_.Clear(false, 50);
  operation->OfferAutoSave();
}

bool AutoSaver::RetryWaiting() {
  // With nothing waiting no operation is begun, and front() below has an entry to read.
  if (waiting_.empty()) return true;
  std::optional<OperationScope> operation =
      controls_.BeginOperation(LockKind::KeepAutomatic, LabelFor(waiting_.front().Kind));
  if (!operation) return false;
  return WriteWaiting();
}

}  // namespace tarnwell

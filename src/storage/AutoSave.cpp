// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "storage/DataFile.h"
#include "storage/ExportPicture.h"
#include "storage/PictureWriter.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

constexpr int kMaxNameSuffix = 999;
std::string SaveFailedText() { return UiText::tr("保存ができませんでした"); }

// Creates `base` + ext, or `base`-2 + ext, -3, ... when the name is taken, so
// that two pictures finished in the same minute both stay. The file is
// created exclusively: an existing file is never truncated.
std::FILE* CreateUnique(const std::string& base, const char* extension, std::string& path) {
  for (int n = 1; n <= kMaxNameSuffix; ++n) {
    path = n == 1 ? base + extension : base + "-" + std::to_string(n) + extension;
    if (std::FILE* f = std::fopen(path.c_str(), "wbx")) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

std::string DateTimeName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return name;
}

void AutoSavePicture(ReceiverState& s, ReceivedPicture& picture, ReceiveControls& controls, Seams& seams,
                     const AutoSaveOptions& options) {
  const std::string name = options.NameHook ? options.NameHook() : DateTimeName();
  const std::string base = options.WorkFolder.empty() ? name : options.WorkFolder + "/" + name;

  Messages& messages = *seams.MessagesSeam;
  Progress& progress = *seams.ProgressSeam;
  auto failed = [&](std::string_view text) {
    messages.Beep();
    messages.Error(text);
    controls.AutoSaveFailed();
  };
  auto abandon = [&](std::string_view text) {
    progress.Close();
    s.Busy = 0;
    failed(text);
  };
  const int lines = s.LineCount;

  if (options.Kind == AutoSaveKind::DataFile) {
    std::string path;
    std::FILE* file = CreateUnique(base, ".orv", path);
    if (file == nullptr) {
      failed(SaveFailedText());
      return;
    }
    controls.BeginAutoSave();
    s.Busy = 1;
    progress.Show(UiText::tr("受信データ保存中..."));
    const PictureHeader header{lines, picture.ColourType, picture.ColourInvert};
    const bool written = WriteDataFile(file, picture.Store, header, 50, progress) == WriteResult::Written;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      std::remove(path.c_str());
      abandon(SaveFailedText());
      return;
    }
    if (options.OnSaved) options.OnSaved(path, lines);
  } else {
    const PictureFormat format = options.Kind == AutoSaveKind::Bitmap ? PictureFormat::Bmp
                                 : options.Kind == AutoSaveKind::Jpeg ? PictureFormat::Jpeg
                                                                      : PictureFormat::Png;
    const ExportDimensions size = ExportPictureDimensions(lines, options.AutoSaveSize, options.Turned);
    // A picture without a single column is not worth a file (a JPEG cannot
    // even hold one); the store is cleared for the next picture all the same.
    const bool empty = size.Width == 0 || size.Height == 0;
    std::string path;
    if (!empty) {
      // The name is taken at once, so that a second picture of the same
      // minute cannot get it while this one is written.
      std::FILE* reserved = CreateUnique(base, PictureExtension(format), path);
      if (reserved == nullptr) {
        failed(PictureWriteErrorText(path, std::strerror(errno)));
        return;
      }
      std::fclose(reserved);
    }
    controls.BeginAutoSave();
    s.Busy = 1;
    progress.Show(UiText::tr("保存データ処理中..."));
    if (!empty) {
      const Bitmap24 bitmap = BuildExportBitmap(picture.Store.Row(0), lines, options.AutoSaveSize, options.Turned,
                                                picture.ColourType, picture.ColourInvert, 50, progress);
      progress.SetText(UiText::tr("保存中..."));
      progress.LetEventsThrough();
      const PictureWriteResult result = WritePictureFile(bitmap, format, path);
      if (!result.Written) {
        std::remove(path.c_str());
        abandon(PictureWriteErrorText(path, result.Reason));
        return;
      }
      if (options.OnSaved) options.OnSaved(path, lines);
    }
  }

  progress.SetText(UiText::tr("データ初期化中..."));
  picture.Clear(false, 50);
  progress.Close();
  s.Busy = 0;
  controls.EndAutoSave();
}

}  // namespace tarnwell

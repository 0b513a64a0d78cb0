// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/FileWriter.h"
#include "storage/DataFile.h"
#include "storage/ExportPicture.h"
#include "storage/PictureWriter.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

std::string SaveFailedText() { return UiText::tr("保存ができませんでした"); }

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
    // Two pictures of the same minute both stay: the second takes "-2".
    FileWriter writer;
    if (!writer.Open(base + ".orv", FileWriter::Naming::Unique)) {
      failed(SaveFailedText());
      return;
    }
    controls.BeginAutoSave();
    s.Busy = 1;
    progress.Show(UiText::tr("受信データ保存中..."));
    const PictureHeader header{lines, picture.ColourType, picture.ColourInvert};
    const bool written =
        WriteDataFile(writer.Stream(), picture.Store, header, 50, progress) == WriteResult::Written && writer.Commit();
    if (!written) {
      writer.Abandon();
      abandon(SaveFailedText());
      return;
    }
    if (options.OnSaved) options.OnSaved(writer.Path(), lines);
  } else {
    const PictureFormat format = options.Kind == AutoSaveKind::Bitmap ? PictureFormat::Bmp
                                 : options.Kind == AutoSaveKind::Jpeg ? PictureFormat::Jpeg
                                                                      : PictureFormat::Png;
    const ExportDimensions size = ExportPictureDimensions(lines, options.AutoSaveSize, options.Turned);
    // A picture without a single column is not worth a file (a JPEG cannot
    // even hold one); the store is cleared for the next picture all the same.
    const bool empty = size.Width == 0 || size.Height == 0;
    const std::string path = base + PictureExtension(format);
    controls.BeginAutoSave();
    s.Busy = 1;
    progress.Show(UiText::tr("保存データ処理中..."));
    if (!empty) {
      const Bitmap24 bitmap = BuildExportBitmap(picture.Store.Row(0), lines, options.AutoSaveSize, options.Turned,
                                                picture.ColourType, picture.ColourInvert, 50, progress);
      progress.SetText(UiText::tr("保存中..."));
      progress.LetEventsThrough();
      // Two pictures of the same minute both stay: the second takes "-2".
      const PictureWriteResult result = WritePictureFile(bitmap, format, path, FileWriter::Naming::Unique);
      if (!result.Written) {
        abandon(PictureWriteErrorText(path, result.Reason));
        return;
      }
      if (options.OnSaved) options.OnSaved(result.Path, lines);
    }
  }

  progress.SetText(UiText::tr("データ初期化中..."));
  picture.Clear(false, 50);
  progress.Close();
  s.Busy = 0;
  controls.EndAutoSave();
}

}  // namespace tarnwell

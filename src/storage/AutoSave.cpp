// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSave.h"

#include <cstdio>
#include <ctime>
#include <optional>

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
  const int lines = s.LineCount;
  std::optional<OperationScope> operation;
  std::string failure;

  if (options.Kind == AutoSaveKind::DataFile) {
    // Two pictures of the same minute both stay: the second takes "-2".
    FileWriter writer;
    if (!writer.Open(base + ".orv", FileWriter::Naming::Unique)) {
      failure = SaveFailedText();
    } else {
      operation = controls.BeginOperation(LockKind::KeepAutomatic, UiText::tr("受信データ保存中..."));
      if (!operation) return;
      const PictureHeader header{lines, picture.ColourType, picture.ColourInvert};
      if (WriteDataFile(writer.Stream(), picture.Store, header, 50, progress) == WriteResult::Written &&
          writer.Commit()) {
        if (options.OnSaved) options.OnSaved(writer.Path(), lines);
      } else {
        failure = SaveFailedText();
      }
    }
  } else {
    const PictureFormat format = options.Kind == AutoSaveKind::Bitmap ? PictureFormat::Bmp
                                 : options.Kind == AutoSaveKind::Jpeg ? PictureFormat::Jpeg
                                                                      : PictureFormat::Png;
    const ExportDimensions size = ExportPictureDimensions(lines, options.AutoSaveSize, options.Turned);
    operation = controls.BeginOperation(LockKind::KeepAutomatic, UiText::tr("保存データ処理中..."));
    if (!operation) return;
    // A picture without a single column is not worth a file (a JPEG cannot
    // even hold one); the store is cleared for the next picture all the same.
    if (size.Width > 0 && size.Height > 0) {
      const std::string path = base + PictureExtension(format);
      const Bitmap24 bitmap = BuildExportBitmap(picture.Store.Row(0), lines, options.AutoSaveSize, options.Turned,
                                                picture.ColourType, picture.ColourInvert, 50, progress);
      progress.SetText(UiText::tr("保存中..."));
      progress.LetEventsThrough();
      // Two pictures of the same minute both stay: the second takes "-2".
      const PictureWriteResult result = WritePictureFile(bitmap, format, path, FileWriter::Naming::Unique);
      if (result.Written) {
        if (options.OnSaved) options.OnSaved(result.Path, lines);
      } else {
        failure = PictureWriteErrorText(path, result.Reason);
      }
    }
  }

  if (!failure.empty()) {
    operation.reset();
    messages.Beep();
    messages.Error(failure);
    controls.AutoSaveFailed();
    return;
  }
  progress.SetText(UiText::tr("データ初期化中..."));
  picture.Clear(false, 50);
  operation->OfferAutoSave();
}

}  // namespace tarnwell

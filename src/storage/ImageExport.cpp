// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ImageExport.h"

#include <memory>
#include <optional>

#include "picture/Dimensions.h"
#include "storage/ExportPicture.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

// Clipboard or file; the reason is filled when the file could not be written.
bool Deliver(const Bitmap24& bitmap, const ExportDestination& destination, std::string& errorText) {
  if (destination.Clipboard) {
    destination.Clipboard(bitmap);
    return true;
  }
  const PictureWriteResult result = WritePictureFile(bitmap, destination.Format, destination.Path);
  if (!result.Written) errorText = PictureWriteErrorText(destination.Path, result.Reason);
  return result.Written;
}

void Report(Seams& seams, const std::string& text) {
  seams.MessagesSeam->Beep();
  seams.MessagesSeam->Error(text);
}

}  // namespace

ExportLock ExportLockOf(ReceiveControls& controls) {
  auto operation = std::make_shared<std::optional<OperationScope>>();
  return {[&controls, operation] {
            *operation = controls.BeginOperation(LockKind::ReleaseAutomatic);
            return operation->has_value();
          },
          [operation] { operation->reset(); }};
}

ExportResult ExportPicture(const ReceiverState& s, const ReceivedPicture& picture, const ExportChoice& choice,
                           const ExportDestination& destination, Seams& seams, const ExportLock& lock) {
  std::string errorText;
  if (choice.ExportSize == 0) {
    // Exactly what is shown, at whatever zoom.
    if (Deliver(picture.DisplayBitmap, destination, errorText)) return ExportResult::Exported;
    Report(seams, errorText);
    return ExportResult::WriteFailed;
  }

  if (lock.Lock && !lock.Lock()) return ExportResult::Refused;
  // A count of 0 (a store from an older data file) means every line; the
  // count itself is the sweep's and stays as it is.
  const int lineCount = s.LineCount == 0 ? kStoreRows - 1 : static_cast<int>(s.LineCount);
  Progress& progress = *seams.ProgressSeam;
  progress.Show(UiText::tr("保存データ処理中..."));

  ExportResult result = ExportResult::Exported;
  {
    const Bitmap24 bitmap = BuildExportBitmap(ReceivedLevels(picture), lineCount, choice.ExportSize,
                                              choice.ExportVertical, picture.ColourType, picture.ColourInvert, 100,
                                              progress);
    progress.LetEventsThrough();
    progress.SetText(UiText::tr("保存中..."));
    progress.LetEventsThrough();
    if (bitmap.Width() == 0 || bitmap.Height() == 0) {
      result = ExportResult::NoColumns;
      errorText = ExportNoColumnsText();
    } else if (!Deliver(bitmap, destination, errorText)) {
      result = ExportResult::WriteFailed;
    }
    progress.LetEventsThrough();
  }  // the picture is released here

  progress.Close();
  if (lock.Unlock) lock.Unlock();
  if (result != ExportResult::Exported) Report(seams, errorText);
  return result;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/StorageControls.h"

#include <cstdio>
#include <memory>

#include "files/FileWriter.h"
#include "files/PlainFile.h"
#include "storage/DataFile.h"
#include "storage/ExportPicture.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

std::string CannotSaveText() { return UiText::tr("保存ができません"); }
std::string CannotLoadText() { return UiText::tr("読込ができません"); }
std::string ForeignText() { return UiText::tr("Orv Fax専用保存データではありません"); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void StorageControls::Fail(std::string_view message) {
  seams_.MessagesSeam->Beep();
  seams_.MessagesSeam->Error(message);
}

bool StorageControls::StillAllowed(Button button) {
  if (controls_.MayRun(button)) return true;
  Fail(NotWhileReceivingText());
  return false;
}

void StorageControls::Button5Click() {
  if (!controls_.MayRun(Button::Button5) || !ChooseFile) return;
  const std::optional<ChosenFile> chosen = ChooseFile(true, true);
  // The chooser let capture passes run: reception may have begun meanwhile.
  if (!chosen || !StillAllowed(Button::Button5)) return;
  SaveFile(chosen->Path);
}

void StorageControls::Button6Click() {
  if (!controls_.MayRun(Button::Button6) || !ChooseExport) return;
  if (!ChooseExport(picture_.UprightView)) return;
  ExportDestination destination;
  if (ExportFields.ExportToClipboard) {
    destination.Clipboard = PutOnClipboard;
  } else {
    if (!ChooseFile) return;
    const std::optional<ChosenFile> chosen = ChooseFile(true, false);
    if (!chosen) return;
    // The selected filter entry decides the kind, whatever the extension.
    destination.Path = chosen->Path;
    destination.Format = chosen->FilterIndex == 0 ? PictureFormat::Bmp : PictureFormat::Jpeg;
  }
  if (!StillAllowed(Button::Button6)) return;
  ExportPicture(s_, picture_, ExportFields, destination, seams_, ExportLockOf(controls_));
}

void StorageControls::Button7Click() {
  if (!controls_.MayRun(Button::Button7) || PrinterSeam == nullptr) return;
  PrintReceivedPicture(picture_, *PrinterSeam, seams_, PrintLockOf(controls_));
}

bool StorageControls::SaveFile(const std::string& path) {
  if (controls_.Busy()) return false;
  FileWriter writer;
  if (!writer.Open(path)) {
    Fail(CannotSaveText());
    return false;
  }

  bool saved = false;
  {
    const std::optional<OperationScope> operation =
        controls_.BeginOperation(LockKind::ReleaseAutomatic, UiText::tr("受信データ保存中..."));
    const PictureHeader header{s_.LineCount, picture_.ColourType, picture_.ColourInvert};
    // The lines as received: while the view is turned the store holds only
    // the turned band, and the received lines wait in the work plane.
    saved = WriteDataFile(writer.Stream(), ReceivedLevels(picture_), header, 100, *seams_.ProgressSeam) ==
                WriteResult::Written &&
            writer.Commit();
    writer.Abandon();
  }
  // Told once the window is unlocked and capture has caught up.
  if (!saved) Fail(CannotSaveText());
  return saved;
}

void StorageControls::Button4Click() {
  if (!controls_.MayRun(Button::Button4) || !ChooseFile) return;
  const std::optional<ChosenFile> chosen = ChooseFile(false, true);
  if (!chosen || !StillAllowed(Button::Button4)) return;
  LoadFile(chosen->Path);
}

bool StorageControls::LoadFile(const std::string& path) {
  if (controls_.Busy()) return false;
  // A FIFO or a device named by mistake is refused without waiting on it.
  std::string reason;
  FilePtr file(OpenPlainStream(path, reason));
  if (!file) {
    Fail(CannotLoadText());
    return false;
  }

  // A foreign file is recognised before the lock, which would release
  // automatic operation.
  char magic[7] = {};
  const bool headerRead = std::fread(magic, 1, sizeof magic, file.get()) == sizeof magic;
  const std::string_view m(magic, sizeof magic);
  if (!headerRead || (m != "OrvFax2" && m != "Orv Fax")) {
    Fail(ForeignText());
    return false;
  }
  std::rewind(file.get());

  ReadResult result = ReadResult::Loaded;
  {
    std::optional<OperationScope> operation =
        controls_.BeginOperation(LockKind::ReleaseAutomatic, UiText::tr("受信データ読込中..."));
    // The reader leaves the store untouched unless the whole file was read.
    PictureHeader header;
    result = ReadDataFile(file.get(), picture_.Store, header, *seams_.ProgressSeam);
    file.reset();
    if (result == ReadResult::Loaded) {
      picture_.ColourType = header.ColourType;
      picture_.ColourInvert = header.ColourInvert;
      picture_.TakeOverLines(header.LineCount);

      seams_.ProgressSeam->SetText(UiText::tr("画像縮小処理中..."));
      picture_.ZoomLevel = 0;
      picture_.ViewOriginX = 0;
      picture_.ViewOriginY = 0;
      if (RedrawWholePicture) RedrawWholePicture();
      picture_.Show();
      controls_.ResetUprightView();
      // A loaded picture is worth saving automatically at the end of a sweep.
      operation->OfferAutoSave();
    }
  }
  if (result != ReadResult::Loaded) {
    // Nothing was taken over: the previous picture stays.
    Fail(result == ReadResult::Foreign ? ForeignText() : CannotLoadText());
    return false;
  }
  return true;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/StorageControls.h"

#include <cstdio>
#include <memory>

#include "files/FileWriter.h"
#include "files/PlainFile.h"
#include "storage/DataFile.h"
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

void StorageControls::Button5Click() {
  if (controls_.Busy() || !ChooseFile) return;
  const std::optional<ChosenFile> chosen = ChooseFile(true, true);
  if (!chosen) return;
  SaveFile(chosen->Path);
}

void StorageControls::Button6Click() {
  if (controls_.Busy() || !ChooseExport) return;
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
  ExportPicture(s_, picture_, ExportFields, destination, seams_, ExportLockOf(controls_));
}

void StorageControls::Button7Click() {
  if (controls_.Busy() || PrinterSeam == nullptr) return;
  PrintReceivedPicture(picture_, *PrinterSeam, seams_, PrintLockOf(controls_));
}

bool StorageControls::SaveFile(const std::string& path) {
  FileWriter writer;
  if (!writer.Open(path)) {
    Fail(CannotSaveText());
    return false;
  }

  controls_.Lock(LockKind::ReleaseAutomatic, UiText::tr("受信データ保存中..."));
  const PictureHeader header{s_.LineCount, picture_.ColourType, picture_.ColourInvert};
  const bool saved =
      WriteDataFile(writer.Stream(), picture_.Store, header, 100, *seams_.ProgressSeam) == WriteResult::Written &&
      writer.Commit();
  writer.Abandon();
  controls_.Unlock(UnlockKind::AutoSaveDisabled);
  if (!saved) Fail(CannotSaveText());
  return saved;
}

void StorageControls::Button4Click() {
  if (controls_.Busy() || !ChooseFile) return;
  const std::optional<ChosenFile> chosen = ChooseFile(false, true);
  if (!chosen) return;
  LoadFile(chosen->Path);
}

bool StorageControls::LoadFile(const std::string& path) {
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

  controls_.Lock(LockKind::ReleaseAutomatic, UiText::tr("受信データ読込中..."));
  // The reader leaves the store untouched unless the whole file was read.
  PictureHeader header;
  const ReadResult result = ReadDataFile(file.get(), picture_.Store, header, *seams_.ProgressSeam);
  file.reset();
  if (result != ReadResult::Loaded) {
    // Nothing was taken over: the previous picture and its buttons stay.
    controls_.Unlock(UnlockKind::AutoSaveDisabled);
    Fail(result == ReadResult::Foreign ? ForeignText() : CannotLoadText());
    return false;
  }

  picture_.ColourType = header.ColourType;
  picture_.ColourInvert = header.ColourInvert;
  s_.LineCount = header.LineCount;
  s_.SweepColumn = header.LineCount / 3;
  s_.LinesInColumn = header.LineCount % 3;

  seams_.ProgressSeam->SetText(UiText::tr("画像縮小処理中..."));
  picture_.ZoomLevel = 0;
  picture_.ViewOriginX = 0;
  picture_.ViewOriginY = 0;
  if (RedrawWholePicture) RedrawWholePicture();
  picture_.Show();
  s_.PictureLoaded = 1;
  controls_.ResetUprightView();
  controls_.Unlock(UnlockKind::AutoSaveEnabled);
  return true;
}

}  // namespace tarnwell

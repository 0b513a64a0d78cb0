// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/StorageControls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

// A new file beside `path` that only becomes `path` when renamed over it, so
// a failed write never truncates the file it was meant to replace.
FilePtr CreateBeside(const std::string& path, std::string& tempPath) {
  tempPath = path + ".tmp-XXXXXX";
  const int fd = mkstemp(tempPath.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; a saved picture gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    close(fd);
    unlink(tempPath.c_str());
  }
  return FilePtr(f);
}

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
  std::string tempPath;
  FilePtr file = CreateBeside(path, tempPath);
  if (!file) {
    Fail(CannotSaveText());
    return false;
  }

  controls_.Lock(LockKind::ReleaseAutomatic, UiText::tr("受信データ保存中..."));
  const PictureHeader header{s_.LineCount, picture_.ColourType, picture_.ColourInvert};
  bool saved = WriteDataFile(file.get(), picture_.Store, header, 100, *seams_.ProgressSeam) == WriteResult::Written;
  saved = std::fflush(file.get()) == 0 && saved;
  saved = fsync(fileno(file.get())) == 0 && saved;
  saved = std::fclose(file.release()) == 0 && saved;
  saved = saved && std::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!saved) unlink(tempPath.c_str());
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
  FilePtr file(std::fopen(path.c_str(), "rb"));
  struct stat info {};
  if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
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

#include "storage/AutoSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "storage/DataFile.h"

namespace tarnwell {

namespace {

constexpr int kMaxNameSuffix = 999;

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
  // TODO(#10): the bitmap and JPEG kinds come with the export writers; until
  // then every kind is saved as a data file, so no picture is lost.
  const std::string name = options.NameHook ? options.NameHook() : DateTimeName();
  const std::string base = options.WorkFolder.empty() ? name : options.WorkFolder + "/" + name;

  Messages& messages = *seams.MessagesSeam;
  auto failed = [&] {
    messages.Beep();
    messages.Error("保存ができませんでした");
    controls.AutoSaveFailed();
  };

  std::string path;
  std::FILE* file = CreateUnique(base, ".orv", path);
  if (file == nullptr) {
    failed();
    return;
  }

  controls.BeginAutoSave();
  s.Busy = 1;
  Progress& progress = *seams.ProgressSeam;
  progress.Show("受信データ保存中...");

  const int lines = s.LineCount;
  const PictureHeader header{lines, picture.ColourType, picture.ColourInvert};
  const bool written = WriteDataFile(file, picture.Store, header, 50, progress) == WriteResult::Written;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    progress.Close();
    s.Busy = 0;
    failed();
    return;
  }
  if (options.OnSaved) options.OnSaved(path, lines);

  progress.SetText("データ初期化中...");
  picture.Clear(false, 50);
  progress.Close();
  s.Busy = 0;
  controls.EndAutoSave();
}

}  // namespace tarnwell

#include "storage/AutoSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "reception/ReceptionEngine.h"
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

// A save that could not be made: the picture stays for a save by hand, and
// automatic operation stops so that the next picture cannot overwrite it.
void ReportFailedSave(ReceptionEngine& e) {
  e.MessagesSeam->Beep();
  e.MessagesSeam->Error("保存ができませんでした");
  e.State.AutoSaveArmed = 0;
  e.State.AutoControlArmed = 0;
  e.Controls[Button::SpeedButton3].Down = false;
  e.Controls[Button::SpeedButton3].Enabled = false;
  e.Controls[Button::Button3].Down = false;
  e.Controls[Button::Button3].Enabled = true;
  e.Controls[Button::Button2].Enabled = true;
  e.Controls.SetPictureButtonsEnabled(true);
}

void ClearForNextPicture(ReceptionEngine& e) {
  Progress& progress = *e.ProgressSeam;
  progress.SetText("データ初期化中...");
  progress.Step(50);
  for (int r = 0; r < kStoreRows; ++r) {
    std::memset(e.Store.Row(r), 0, kStoreColumns);
    progress.LetEventsThrough();
  }
  progress.SetText("画面初期化中...");
  progress.Step(100);
  e.State.SweepColumn = 0;
  e.State.LinesInColumn = 0;
  e.State.LineCount = 0;
  e.ZoomLevel = 0;
  e.State.PictureLoaded = 0;
  e.DisplayBitmap.Fill(Rgb{0, 0, 0});
  if (e.ShowDisplay) e.ShowDisplay();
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

void AutoSavePicture(ReceptionEngine& e) {
  // TODO(picture export): the bitmap and JPEG kinds come with the export writers;
  // until then every kind is saved as a data file, so no picture is lost.
  const AutoSaveOptions& options = e.AutoSave;
  const std::string name = options.NameHook ? options.NameHook() : DateTimeName();
  const std::string base = options.WorkFolder.empty() ? name : options.WorkFolder + "/" + name;

  std::string path;
  std::FILE* file = CreateUnique(base, ".orv", path);
  if (file == nullptr) {
    ReportFailedSave(e);
    return;
  }

  e.Controls[Button::Button2].Enabled = false;
  e.Controls[Button::Button3].Enabled = false;
  e.Controls[Button::SpeedButton3].Enabled = false;
  e.State.Busy = 1;
  Progress& progress = *e.ProgressSeam;
  progress.Show("受信データ保存中...");

  const int lines = e.State.LineCount;
  const PictureHeader header{lines, e.ColourType, e.ColourInvert};
  const bool written = WriteDataFile(file, e.Store, header, 50, progress) == WriteResult::Written;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    progress.Close();
    e.State.Busy = 0;
    ReportFailedSave(e);
    return;
  }
  if (options.OnSaved) options.OnSaved(path, lines);

  ClearForNextPicture(e);
  progress.Close();
  e.State.Busy = 0;
  e.Controls[Button::Button2].Enabled = true;
  e.Controls[Button::Button3].Enabled = true;
  e.Controls[Button::SpeedButton3].Enabled = true;
}

}  // namespace tarnwell

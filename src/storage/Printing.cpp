// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Printing.h"

#include <array>

#include "picture/Dimensions.h"
#include "picture/Palette.h"

namespace tarnwell {

namespace {

constexpr int kStepLines = 114;

}  // namespace

PrintLock PrintLockOf(ReceiveControls& controls) {
  return PrintLock{[&controls] { controls.Lock(LockKind::KeepAutomatic, PrintPreparingText()); },
                   [&controls] { controls.Unlock(UnlockKind::AutoSaveDisabled); }};
}

void BuildPrintPicture(const std::uint8_t* plane, std::int32_t colourType, bool colourInvert,
                       Bitmap24& picture, Progress& progress) {
  picture.Resize(kStoreColumns, kStoreRows);
  // 256 levels, 3.4 million pixels: each colour is worked out once.
  std::array<Rgb, 256> colours;
  for (int level = 0; level < 256; ++level) colours[level] = PaletteColor(level, colourType, colourInvert);

  for (int n = 0; n < kStoreRows; ++n) {
    const std::uint8_t* line = plane + static_cast<std::size_t>(n) * kStoreColumns;
    for (int k = 0; k < kStoreColumns; ++k) SetPixel24(picture, k, n, colours[line[k]]);
    if (n % kStepLines == 0) progress.Step(n * 100 / kStoreRows);
    progress.LetEventsThrough();
  }
}

bool PrintReceivedPicture(const ReceivedPicture& picture, Printer& printer, Seams& seams,
                          const PrintLock& lock) {
  if (!printer.ChoosePrinter()) return false;
  if (lock.Lock) lock.Lock();

  Messages& messages = *seams.MessagesSeam;
  auto unlock = [&] {
    if (lock.Unlock) lock.Unlock();
  };
  auto report = [&](std::string text) {
    if (text.empty()) text = PrintFailedText();
    messages.Beep();
    messages.Error(text);
  };

  if (!printer.BeginDocument()) {
    report(printer.ErrorText());
    unlock();
    return false;
  }

  Progress& progress = *seams.ProgressSeam;
  bool drawn = false;
  {
    Bitmap24 printPicture;
    progress.Show(PrintPreparingText());
    // While the upright view is shown the lines as received are in the work plane.
    const std::uint8_t* plane = picture.UprightView ? picture.Store.WorkRow(0) : picture.Store.Row(0);
    BuildPrintPicture(plane, picture.ColourType, picture.ColourInvert, printPicture, progress);
    progress.SetText(PrintSendingText());
    progress.LetEventsThrough();
    drawn = printer.DrawPicture(printPicture);
  }  // the picture is freed here, whatever the printer said
  // Read before ending: ending a failed document may overwrite the reason.
  std::string drawError = drawn ? std::string() : printer.ErrorText();
  progress.Close();
  const bool ended = printer.EndDocument();

  if (!drawn) report(drawError);
  else if (!ended) report(printer.ErrorText());
  unlock();
  return drawn && ended;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Printing.h"

#include <array>
#include <memory>
#include <optional>

#include "picture/Dimensions.h"
#include "picture/Palette.h"

namespace tarnwell {

namespace {

constexpr int kStepLines = 114;

}  // namespace

PrintLock PrintLockOf(ReceiveControls& controls) {
  auto operation = std::make_shared<std::optional<OperationScope>>();
  return PrintLock{[&controls, operation] {
                     // The print dialog let capture passes run: reception may have begun.
                     if (!controls.MayRun(Button::Button7)) return false;
                     *operation = controls.BeginOperation(LockKind::KeepAutomatic);
                     return operation->has_value();
                   },
                   [operation] { operation->reset(); }};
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
  Messages& messages = *seams.MessagesSeam;
  auto report = [&](std::string text) {
    if (text.empty()) text = PrintFailedText();
    messages.Beep();
    messages.Error(text);
  };
  if (lock.Lock && !lock.Lock()) {
    report(NotWhileReceivingText());
    return false;
  }
  auto unlock = [&] {
    if (lock.Unlock) lock.Unlock();
  };

  if (!printer.BeginDocument()) {
    const std::string reason = printer.ErrorText();
    unlock();
    report(reason);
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

  const std::string endError = ended ? std::string() : printer.ErrorText();
  // No box may wait for a click while capture waits for the operation.
  unlock();
  if (!drawn) report(drawError);
  else if (!ended) report(endError);
  return drawn && ended;
}

}  // namespace tarnwell

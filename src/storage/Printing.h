// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing the whole received picture on one page: the 1500 x 2280 print
// picture (one stored line per row, line 0 at the top, level 0 at the left)
// and the steps of the print button after the print dialog, talking to the
// printing system through the Printer seam. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Bitmap24.h"
#include "picture/Progress.h"
#include "picture/Seams.h"
#include "picture/UiText.h"

namespace tarnwell {

// The printing system as the print button sees it. The window layer drives
// the toolkit's print dialog and printer; tests script the answers.
class Printer {
 public:
  virtual ~Printer() = default;
  // Shows the print dialog (or the warning that no printer is installed).
  // True when the operator accepted it.
  virtual bool ChoosePrinter() = 0;
  virtual bool BeginDocument() = 0;
  // Draws the picture stretched over the whole printable area of the page,
  // aspect ratio not kept.
  virtual bool DrawPicture(const Bitmap24& picture) = 0;
  // Ends the document, which hands the job to the printing system.
  virtual bool EndDocument() = 0;
  // The printing system's own text for the last failure; may be empty.
  virtual std::string ErrorText() const = 0;
};

// The lock of the buttons around printing. Unlike the other long operations
// it leaves Button3 and SpeedButton3 pressed and their flags as they are.
// Lock disables the buttons and sets Busy, or answers false when printing may
// not run now (reception began while the print dialog was open); Unlock
// gives the buttons back and clears Busy. Bound by whoever composes the
// receiver.
struct PrintLock {
  std::function<bool()> Lock;
  std::function<void()> Unlock;
};

// An operation of the receive controls that keeps automatic control and
// saving as they are.
PrintLock PrintLockOf(ReceiveControls& controls);

inline std::string PrintPreparingText() { return UiText::tr("印刷用データを処理中..."); }
inline std::string PrintSendingText() { return UiText::tr("画像をプリンタへ出力中..."); }
// Shown when the printing system gives no text of its own.
inline std::string PrintFailedText() { return UiText::tr("印刷できませんでした"); }

// Paints all 2280 lines of `plane` (rows of 1500 levels) into `picture`
// (resized to 1500 x 2280) in the given colours. The bar moves every 114
// lines; events are let through after every line.
void BuildPrintPicture(const std::uint8_t* plane, std::int32_t colourType, bool colourInvert,
                       Bitmap24& picture, Progress& progress);

// The print button: dialog, lock, document begun, picture painted and drawn,
// document ended, unlock. The document is ended whenever it was begun and the
// picture is freed in every case; a failure is reported with the printing
// system's text after the window is unlocked. Returns true when the job went
// out, false when cancelled, refused or failed.
bool PrintReceivedPicture(const ReceivedPicture& picture, Printer& printer, Seams& seams,
                          const PrintLock& lock);

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's picture export (Button6, "画像保存") without the windows:
// the choices of the options dialog with the copy it keeps between uses, and
// the export itself once the choice is made and a destination is known.
// Main thread only; sizes are the dialog's (0 display image, 1 to 3 scales).

#include <cstdint>
#include <functional>
#include <string>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Bitmap24.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"
#include "storage/PictureWriter.h"
#include "picture/UiText.h"

namespace tarnwell {

// The choice accepted last: fields of the main window.
struct ExportChoice {
  bool ExportToClipboard = false;
  bool ExportVertical = false;    // false: as received (横); true: turned clockwise (縦)
  std::int32_t ExportSize = 0;    // 0 current display image, 1 760x500, 2 1140x750, 3 2280x1500
};

// The options dialog's rules. The pending copy lives as long as the dialog
// (created once at program start) and starts from the main window's fields.
class ExportDialogState {
 public:
  explicit ExportDialogState(const ExportChoice& fields) : Pending(fields) {}

  // Before every opening: the orientation follows the view shown, and a
  // dialog closed without OK counts as cancelled.
  void Open(bool uprightView) {
    ChooseOrientation(uprightView);
    Accepted = false;
  }
  void ChooseOrientation(bool vertical) { Pending.ExportVertical = vertical; }
  void ChooseSize(std::int32_t size) { Pending.ExportSize = size; }
  void ChooseClipboard(bool toClipboard) { Pending.ExportToClipboard = toClipboard; }
  // The display image is shown as it is: no orientation to choose.
  bool OrientationEnabled() const { return Pending.ExportSize != 0; }

  // OK copies the pending choice into the main window's fields.
  void Accept(ExportChoice& fields) {
    fields = Pending;
    Accepted = true;
  }
  void Cancel() { Accepted = false; }

  ExportChoice Pending;
  bool Accepted = false;  // ExportAccepted
};

// Where the picture goes: the clipboard when `Clipboard` is set, otherwise
// the file the chooser gave, in the format of its selected filter entry
// (whatever the name's extension says).
struct ExportDestination {
  std::string Path;
  PictureFormat Format = PictureFormat::Bmp;
  std::function<void(const Bitmap24&)> Clipboard;
};

// The main window's lock around a sized export, as for a data save: command
// buttons off, automatic control and saving released; and its undoing. Lock
// answers false when the export may not run now.
struct ExportLock {
  std::function<bool()> Lock;
  std::function<void()> Unlock;
};

// An operation of the receive controls, as a data save runs.
ExportLock ExportLockOf(ReceiveControls& controls);

enum class ExportResult { Exported, NoColumns, WriteFailed, Refused };

// Exports by `choice` (already accepted) to `destination`. The display image
// goes out as shown, without lock or progress. A sized picture is built under
// the lock and the progress window from the lines as received (the work
// plane while upright is shown); a LineCount of 0 means the whole store.
// Nothing of the picture or its counters changes. Failures are told through
// the message seam after the window is unlocked.
ExportResult ExportPicture(const ReceiverState& state, const ReceivedPicture& picture, const ExportChoice& choice,
                           const ExportDestination& destination, Seams& seams, const ExportLock& lock);

// The text shown when the lines received so far do not fill one column.
inline std::string ExportNoColumnsText() { return UiText::tr("画像にできる受信データがありません"); }

}  // namespace tarnwell

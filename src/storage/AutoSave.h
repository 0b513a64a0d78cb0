// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Automatic saving of a finished picture and the clear for the next one.
// Main thread; called from the processing pass.

#include <cstdint>
#include <functional>
#include <string>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

// The program offers the first three; PNG is for the command-line decoder.
enum class AutoSaveKind : int { DataFile = 0, Bitmap = 1, Jpeg = 2, Png = 3 };

struct AutoSaveOptions {
  std::string WorkFolder;          // "" means the current folder
  std::int32_t AutoSaveSize = 1;   // 1, 2, 3
  AutoSaveKind Kind = AutoSaveKind::DataFile;
  // Pictures are saved as received; only the decoder turns them on request.
  bool Turned = false;
  // Base name of the next file, without folder and extension. Unset: the
  // local date and time as twelve digits.
  std::function<std::string()> NameHook;
  // Told of every file written (path, lines in it).
  std::function<void(const std::string&, int)> OnSaved;
};

// Saves the picture by the options' kind, then clears store and display for
// the next one. A picture that cannot be saved is kept. A picture kind with
// no whole column of pixels (fewer lines than one pixel takes) writes no
// file; the clear follows all the same.
void AutoSavePicture(ReceiverState& state, ReceivedPicture& picture, ReceiveControls& controls, Seams& seams,
                     const AutoSaveOptions& options);

// Twelve-digit local date-time name, "%04d%02d%02d%02d%02d".
std::string DateTimeName();

}  // namespace tarnwell

#pragma once
// The data-file buttons as engine logic: "データ保存" writes the line store
// to a file the operator chooses, "データ読込" replaces the picture with a
// file's contents and redraws it. Both run under the window lock of the
// receive controls. A file that cannot be written or read changes nothing
// on screen or in the store, and never leaves a partial file behind.
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

// What the file chooser answered: the path and the filter entry selected.
struct ChosenFile {
  std::string Path;
  int FilterIndex = 0;
};

// Asks the operator for a file. `saveMode`: a file to write (else to read);
// `dataMode`: received-data files (else pictures). Empty when cancelled.
using ChooseFileFunction = std::function<std::optional<ChosenFile>(bool saveMode, bool dataMode)>;

class StorageControls {
 public:
  StorageControls(ReceiverState& state, ReceivedPicture& picture, ReceiveControls& controls, Seams& seams)
      : s_(state), picture_(picture), controls_(controls), seams_(seams) {}

  void Button5Click();  // save
  void Button4Click();  // load

  // Writes the store to `path` (replacing it only once the whole file is
  // written). False, after the warning and message, when it could not be.
  bool SaveFile(const std::string& path);
  // Loads `path` as "データ読込" does after the chooser; also what a data
  // file named on the command line goes through.
  bool LoadFile(const std::string& path);

  // Set by whoever composes the receiver.
  ChooseFileFunction ChooseFile;
  // Redraws the whole store into the display bitmap, the progress bar
  // running from 50 to 100.
  std::function<void()> RedrawWholePicture;

 private:
  void Fail(const char* message);

  ReceiverState& s_;
  ReceivedPicture& picture_;
  ReceiveControls& controls_;
  Seams& seams_;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The storage buttons as engine logic: "データ保存" writes the line store
// to a file the operator chooses, "データ読込" replaces the picture with a
// file's contents and redraws it, "画像保存" exports a picture to a file or
// the clipboard, "印刷" prints it. Long operations run as operations of the
// receive controls; a button runs only while the receive controls allow it,
// and again only if they still do once its dialogs have closed. A file that
// cannot be written or read changes nothing on screen or in the store, and
// never leaves a partial file behind. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Bitmap24.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"
#include "storage/ImageExport.h"
#include "storage/Printing.h"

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
  void Button6Click();  // picture export
  void Button7Click();  // print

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
  // The export options dialog: true when accepted; it edits ExportFields.
  std::function<bool(bool uprightView)> ChooseExport;
  // Puts a picture on the clipboard.
  std::function<void(const Bitmap24&)> PutOnClipboard;
  // The printer with its dialog; set by the window layer.
  Printer* PrinterSeam = nullptr;
  // The export choice, kept between uses.
  ExportChoice ExportFields;

 private:
  void Fail(std::string_view message);
  // Whether `button`'s command may still run after its dialogs; told when not.
  bool StillAllowed(Button button);

  ReceiverState& s_;
  ReceivedPicture& picture_;
  ReceiveControls& controls_;
  Seams& seams_;
};

}  // namespace tarnwell

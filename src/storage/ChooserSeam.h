// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the storage code asks the operator for a file: it fills a request,
// runs the program's file chooser modally and reads the answer. The window
// layer runs the real dialog; tests answer from a script. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "storage/StorageControls.h"

namespace tarnwell {

struct FileChooserRequest {
  // Set by the caller.
  std::uint8_t ChooserSaveMode = 0;  // 1: a file to be written (overwrite question); 0: one to be read
  std::uint8_t ChooserDataMode = 0;  // 1: received-data files; 0: picture files
  // Set by the chooser.
  std::uint8_t ChooserAccepted = 0;  // 1 only when the choice was accepted
  std::string ChosenPath;            // folder + "/" + name, when accepted
  // The filter entry selected when the chooser closed: for pictures 0 is
  // bitmap and 1 JPEG, whatever the name's extension.
  int ChosenFilter = 0;
};

class ChooserSeam {
 public:
  virtual ~ChooserSeam() = default;
  // Shows the chooser modally; returns whether a file was accepted (the same
  // as request.ChooserAccepted == 1).
  virtual bool Run(FileChooserRequest& request) = 0;
};

// The chooser in the form the storage controls ask for a file. The seam must
// outlive the returned function.
inline ChooseFileFunction ChooseThrough(ChooserSeam& seam) {
  return [&seam](bool saveMode, bool dataMode) -> std::optional<ChosenFile> {
    FileChooserRequest request;
    request.ChooserSaveMode = saveMode ? 1 : 0;
    request.ChooserDataMode = dataMode ? 1 : 0;
    if (!seam.Run(request)) return std::nullopt;
    return ChosenFile{request.ChosenPath, request.ChosenFilter};
  };
}

}  // namespace tarnwell

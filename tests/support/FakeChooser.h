// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file chooser for engine tests: each run opens the real chooser rules and
// plays one scripted step (pick a folder, a filter entry and a name, or
// double-click a row, or close). With the script used up it closes the way
// the title-bar button does. Main thread only.

#include <deque>
#include <string>
#include <vector>

#include "storage/ChooserSeam.h"
#include "storage/FileChooser.h"

namespace tarnwell::test {

struct ChooserStep {
  bool cancel = false;
  std::string folder;       // "" keeps the folder the chooser opened in
  int filter = -1;          // -1 keeps the selected entry
  std::string name;         // typed into the name field, then OK
  int doubleClickRow = -1;  // >= 0: double-click this row instead of OK
};

class FakeChooser : public ChooserSeam {
 public:
  FakeChooser(std::string& workFolder, Messages& messages) : Chooser(workFolder, messages) {}

  bool Run(FileChooserRequest& request) override {
    Requests.push_back(request);
    Chooser.Open(request);
    if (!Steps.empty()) {
      const ChooserStep step = Steps.front();
      Steps.pop_front();
      if (step.cancel) {
        Chooser.Cancel();
      } else {
        if (!step.folder.empty()) Chooser.Lists().MoveTo(step.folder);
        if (step.filter >= 0) Chooser.Lists().SelectFilter(step.filter);
        if (step.doubleClickRow >= 0) {
          Chooser.DoubleClickFile(step.doubleClickRow);
        } else {
          Chooser.SetName(step.name);
          Chooser.Accept();
        }
      }
    }
    // A refused name leaves the dialog open; the script then closes it.
    request = Chooser.Result();
    return request.ChooserAccepted == 1;
  }

  FileChooser Chooser;
  std::deque<ChooserStep> Steps;
  std::vector<FileChooserRequest> Requests;  // as each run was asked
};

}  // namespace tarnwell::test

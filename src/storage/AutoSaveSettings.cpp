// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSaveSettings.h"

namespace tarnwell {

AutoSaveSettings::AutoSaveSettings(AutoSaveOptions& options, bool& restartSweepAtEnd)
    : options_(options), restartSweepAtEnd_(restartSweepAtEnd) {
  lists_.SetFilterText(AutoSaveFilter());
}

void AutoSaveSettings::Open() {
  AutoSaveAccepted = 0;
  // A kind picked and then cancelled is not kept: the dialog shows what auto
  // save will really do.
  lists_.SelectFilter(static_cast<int>(options_.Kind));
  SetSize(options_.AutoSaveSize);
  restart_ = restartSweepAtEnd_;
  if (!lists_.MoveTo(options_.WorkFolder)) lists_.Refresh();
}

void AutoSaveSettings::SetSize(std::int32_t size) {
  if (size >= 1 && size <= 3) size_ = size;
}

void AutoSaveSettings::Accept() {
  options_.WorkFolder = lists_.Folder();
  options_.Kind = static_cast<AutoSaveKind>(Kind());
  options_.AutoSaveSize = size_;
  restartSweepAtEnd_ = restart_;
  AutoSaveAccepted = 1;
}

}  // namespace tarnwell

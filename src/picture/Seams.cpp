// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/Seams.h"

namespace tarnwell {

namespace {

// Supplies silent defaults for the window layer, so callers find usable seam pointers after
// construction and after each Set.
class NoMessages : public Messages {
 public:
  void Beep() override {}
  void Error(std::string_view) override {}
  bool Confirm(std::string_view) override { return true; }
};

class NoText : public TextPainter {
 public:
  void DrawText(Bitmap24&, int, int, std::string_view, const FontSpec&, Rgb, Rgb) override {}
};

// Stateless, so one of each serves every receiver in the process.
SilentProgress silentProgress;
NoMessages silentMessages;
NoText silentText;

}  // namespace

// ShowDisplay and ShowSpectrum start empty, and calling an empty std::function throws.
Seams::Seams() : ProgressSeam(&silentProgress), MessagesSeam(&silentMessages), TextSeam(&silentText) {}

// Replaces all three at once: null restores the default rather than keeping the current object.
// Only pointers are kept, so the caller's objects must outlive their use here.
void Seams::Set(Progress* progress, Messages* messages, TextPainter* text) {
  ProgressSeam = progress ? progress : &silentProgress;
  MessagesSeam = messages ? messages : &silentMessages;
  TextSeam = text ? text : &silentText;
}

}  // namespace tarnwell

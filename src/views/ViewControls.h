// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view controller: the display's mouse (zoom in and out, pan, and the
// manual sync while receiving without sync), and the view buttons Button8
// (upright view), Button10 (colour processing) and Button11 (XY flip). Holds
// the zoom centre and the press position; the zoom level, origins, upright
// state and colours live in the picture. Positions are display pixels of the
// 760 x 500 view (a release outside the image gives values outside it).
// Button states change only through ReceiveControls, and every redraw runs
// as one of its operations. A view button with nothing to show changes
// nothing. Main thread only.

#include <functional>
#include <string_view>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"
#include "views/ColourChoice.h"

namespace tarnwell {

enum class MouseButton { Left, Right, Middle };

class ViewControls {
 public:
  ViewControls(ReceiverState& state, ReceivedPicture& picture, ReceiveControls& controls, Seams& seams);

  void Image1MouseDown(MouseButton button, int x, int y);
  void Image1MouseUp(MouseButton button, int x, int y);

  // Upright view on or off.
  void Button8Click();
  // Colour processing: runs ShowColourDialog, then redraws after OK.
  void Button10Click();
  // Half turn of the received lines.
  void Button11Click();

  // Shows the colour dialog modally; it answers through Colour.
  // A click on the sweep display at row y while sweeping, offered to the
  // robust reception mode first: true when it moved its line start there
  // (unset, or false when the mode is off: the standard manual sync).
  std::function<bool(int y)> RobustLineStart;
  std::function<void()> ShowColourDialog;
  ColourChoice Colour;

  int ZoomCentreX = 0;
  int ZoomCentreY = 0;
  int PressX = 0;
  int PressY = 0;

 private:
  Progress& progress() { return *seams_.ProgressSeam; }
  bool NothingShown() const { return s_.SweepColumn == 0 && !s_.PictureLoaded; }
  void ShowBlack();
  void PanLevel1(int dx, int dy);
  void PanLevel2(int dx, int dy);
  void DragUpright(int dy);
  // Redraws as an operation with `label`, after `change` (run inside it) has
  // rewritten the store; auto save survives at level 0, and is offered
  // afterwards when asked.
  void RedrawLocked(std::string_view label, const std::function<void()>& change = {}, bool offerAutoSave = false);

  ReceiverState& s_;
  ReceivedPicture& picture_;
  ReceiveControls& controls_;
  Seams& seams_;
};

}  // namespace tarnwell

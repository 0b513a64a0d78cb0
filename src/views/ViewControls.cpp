// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ViewControls.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "reception/LineAssembler.h"
#include "views/PictureTurns.h"
#include "views/RedrawView.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

// A release this far from the press, in x or in y, is a drag.
constexpr int kDragPixels = 10;
// The factor of a level-1 drag, as the operators have always had it.
constexpr double kLevel1DragFactor = 0.6666666;

// Below the range: the lower limit. Above it: one less than the upper limit
// (the limit itself stays).
int ClampOrigin(int value, int max) {
  if (value < 0) return 0;
  if (value > max) return max - 1;
  return value;
}

int Trunc(double value) { return static_cast<int>(value); }

}  // namespace

ViewControls::ViewControls(ReceiverState& state, ReceivedPicture& picture, ReceiveControls& controls, Seams& seams)
    : Colour(picture), s_(state), picture_(picture), controls_(controls), seams_(seams) {}

void ViewControls::Image1MouseDown(MouseButton, int x, int y) {
  PressX = x;
  PressY = y;
}

void ViewControls::PanLevel1(int dx, int dy) {
  ReceivedPicture& p = picture_;
  ZoomCentreX = std::clamp(ZoomCentreX + Trunc(dx * kLevel1DragFactor), 253, 506);
  ZoomCentreY = std::clamp(ZoomCentreY + Trunc(dy * kLevel1DragFactor), 166, 333);
  p.ViewOriginX = ClampOrigin(Trunc(ZoomCentreX * 1.5) - 380, kLevel1MaxOriginX);
  p.ViewOriginY = ClampOrigin(Trunc(ZoomCentreY * 1.5) - 250, kLevel1MaxOriginY);
}

void ViewControls::PanLevel2(int dx, int dy) {
  ReceivedPicture& p = picture_;
  p.ViewOriginX = ClampOrigin(p.ViewOriginX + dx, kLevel2MaxOriginX);
  p.ViewOriginY = ClampOrigin(p.ViewOriginY + dy, kLevel2MaxOriginY);
  ZoomCentreX = (p.ViewOriginX + 300) / 3;
  ZoomCentreY = (p.ViewOriginY + 250) / 3;
}

void ViewControls::DragUpright(int dy) {
  // A vertical drag moves the band of received lines; at levels 1 and 2 it
  // moves the enlarged window as well.
  ReceivedPicture& p = picture_;
  switch (p.ZoomLevel) {
    case 0:
      p.UprightOffset = std::clamp(p.UprightOffset + 3 * dy, 0, kUprightMaxOffset);
      break;
    case 1:
      p.UprightOffset = std::clamp(p.UprightOffset + 2 * dy, 0, kUprightMaxOffset);
      break;
    default:
      p.UprightOffset = std::clamp(p.UprightOffset + dy, 0, kUprightMaxOffset);
      // At the end of the band the window goes on moving by itself.
      if (p.UprightOffset == kUprightMaxOffset) {
        p.ViewOriginY = ClampOrigin(p.ViewOriginY + dy, kLevel2MaxOriginY);
        ZoomCentreY = (p.ViewOriginY + 250) / 3;
      }
      break;
  }
}

void ViewControls::Image1MouseUp(MouseButton button, int x, int y) {
  ReceiverState& s = s_;
  ReceivedPicture& p = picture_;

  if (s.Sweeping || s.Busy || s.AutoControlArmed || s.AutoSaveArmed) {
    if (s.Sweeping && !s.Busy && RobustLineStart && RobustLineStart(y)) {
      // The robust mode moved its line start; synchronisation is on again.
      if (!s.SyncEnabled) {
        s.SyncEnabled = 1;
        controls_.ManualSyncMade();
      }
    } else if (s.Sweeping && !s.Busy && !s.SyncEnabled) {
      LineAssembler::ManualSync(s, y);
      controls_.ManualSyncMade();
    }
    if (s.Busy) progress().BringBack();
    return;
  }

  // Nothing below lets events through until the redraw, which runs as an
  // operation of its own.
  std::string label;
  const int dx = PressX - x;
  const int dy = PressY - y;

  if (std::abs(dx) >= kDragPixels || std::abs(dy) >= kDragPixels) {
    if (button != MouseButton::Left || (p.ZoomLevel == 0 && !p.UprightView)) return;
    if (p.ZoomLevel == 0) {
      DragUpright(dy);
    } else if (p.ZoomLevel == 1) {
      if (p.UprightView) DragUpright(dy);
      PanLevel1(dx, dy);
    } else {
      PanLevel2(dx, dy);
      if (p.UprightView) DragUpright(dy);
    }
    if (p.UprightView) BuildUpright(p.Store, p.UprightOffset);
    label = UiText::tr("画像移動処理中...");
  } else if (button == MouseButton::Left) {
    const bool atMost = p.ZoomLevel >= 2;
    p.ZoomLevel = std::min(p.ZoomLevel + 1, 2);
    if (p.ZoomLevel == 1) {
      ZoomCentreX = std::clamp(x, 253, 506);
      ZoomCentreY = std::clamp(y, 166, 333);
      p.ViewOriginX = ClampOrigin(Trunc(x * 1.5) - 380, kLevel1MaxOriginX);
      p.ViewOriginY = ClampOrigin(Trunc(y * 1.5) - 250, kLevel1MaxOriginY);
    } else {
      // Centres the clicked point of the level-1 view.
      p.ViewOriginX = ClampOrigin(2 * x + 3 * ZoomCentreX - 1140, kLevel2MaxOriginX);
      p.ViewOriginY = ClampOrigin(2 * y + 3 * ZoomCentreY - 750, kLevel2MaxOriginY);
    }
    // Already at the closest view: the origin moved, the next redraw shows it.
    if (atMost) return;
    label = UiText::tr("画像拡大処理中...");
  } else if (button == MouseButton::Right) {
    if (p.ZoomLevel == 0) return;
    --p.ZoomLevel;
    if (p.ZoomLevel == 1) {
      p.ViewOriginX = ClampOrigin(Trunc(ZoomCentreX * 1.5) - 380, kLevel1MaxOriginX);
      p.ViewOriginY = ClampOrigin(Trunc(ZoomCentreY * 1.5) - 250, kLevel1MaxOriginY);
    }
    label = UiText::tr("画像縮小処理中...");
  }
  // The middle button redraws the view as it is, without the progress window.

  // An enlarged view cannot start reception: automatic operation is released.
  const bool enlarged = p.ZoomLevel > 0;
  std::optional<OperationScope> operation =
      controls_.BeginOperation(enlarged ? LockKind::ReleaseAutomatic : LockKind::KeepAutomatic, label);
  if (!operation) return;
  RedrawView(p, progress());
  p.Show();
  // Back at the whole picture, reception and automatic saving are offered again.
  if (!enlarged) operation->OfferAutoSave();
}

void ViewControls::ShowBlack() {
  picture_.DisplayBitmap.Fill(Rgb{0, 0, 0});
  picture_.Show();
}

void ViewControls::RedrawLocked(std::string_view label, const std::function<void()>& change, bool offerAutoSave) {
  std::optional<OperationScope> operation = controls_.BeginOperation(LockKind::ReleaseAutomatic, label);
  if (!operation) return;
  if (change) change();
  RedrawView(picture_, progress());
  picture_.Show();
  if (operation->AutoSaveWasArmed() && picture_.ZoomLevel == 0) operation->PutAutoSaveBack();
  if (offerAutoSave) operation->OfferAutoSave();
}

void ViewControls::Button8Click() {
  if (!controls_.MayRun(Button::Button8)) return;
  // Nothing received or loaded: nothing to turn. The lines of a first column
  // still being gathered stay where they are.
  if (NothingShown()) {
    ShowBlack();
    return;
  }
  ReceivedPicture& p = picture_;
  const bool turningBack = p.UprightView;
  RedrawLocked(
      UiText::tr("処理中..."),
      [&p] {
        if (p.UprightView) {
          CopyWorkPlaneToStore(p.Store);
        } else {
          CopyStoreToWorkPlane(p.Store);
          BuildUpright(p.Store, 0);
        }
        p.UprightView = !p.UprightView;
        p.UprightOffset = 0;
      },
      // Back at the lines as received, reception and its saving are offered again.
      turningBack);
}

void ViewControls::Button10Click() {
  if (!controls_.MayRun(Button::Button10)) return;
  Colour.Accepted = false;
  if (ShowColourDialog) ShowColourDialog();
  // Under automatic control, or once reception began while the dialog was
  // open, the new colours wait for the next drawing.
  if (!Colour.Accepted || s_.AutoControlArmed || !controls_.MayRun(Button::Button10)) return;
  if (NothingShown()) {
    ShowBlack();
    return;
  }
  RedrawLocked(UiText::tr("色処理中..."));
}

void ViewControls::Button11Click() {
  // While turned, the store holds only a band of the picture: a flip of it
  // would replace the received lines waiting in the work plane.
  if (!controls_.MayRun(Button::Button11) || picture_.UprightView) return;
  if (NothingShown()) {
    ShowBlack();
    return;
  }
  // A store from an older data file holds every line with no count.
  const int n = s_.LineCount == 0 ? kStoreRows : s_.LineCount;
  RedrawLocked(UiText::tr("XY反転処理中..."), [this, n] { FlipLines(picture_.Store, n); });
}

}  // namespace tarnwell

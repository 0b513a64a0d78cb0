// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ReceiveControls.h"

#include <utility>

#include "reception/LineAssembler.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

constexpr Button kPictureButtons[] = {Button::Button1, Button::Button4,  Button::Button5,
                                      Button::Button6, Button::Button7,  Button::Button8,
                                      Button::Button10, Button::Button11};

std::string ClearQuestion() { return UiText::tr("画像を消去します。よろしいですか？"); }
std::string AutoControlQuestion() {
  return UiText::tr("自動開始・終了機能を有効にするためには\n画像を消去しなければなりません。\n画像を消去しますか？");
}

}  // namespace

// ---- the operation mark --------------------------------------------------------

OperationScope::OperationScope(OperationScope&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

OperationScope& OperationScope::operator=(OperationScope&& other) noexcept {
  if (this != &other) {
    End();
    owner_ = std::exchange(other.owner_, nullptr);
  }
  return *this;
}

OperationScope::~OperationScope() { End(); }

bool OperationScope::AutoSaveWasArmed() const { return owner_ != nullptr && owner_->autoSaveWasArmed_; }

void OperationScope::PutAutoSaveBack() {
  if (owner_ != nullptr) owner_->putAutoSaveBack_ = true;
}

void OperationScope::OfferAutoSave() {
  if (owner_ != nullptr) owner_->offerAutoSave_ = true;
}

void OperationScope::End() {
  if (owner_ == nullptr) return;
  ReceiveControls* owner = std::exchange(owner_, nullptr);
  owner->EndOperation();
}

std::optional<OperationScope> ReceiveControls::BeginOperation(LockKind kind, std::string_view label) {
  if (Busy()) return std::nullopt;
  autoSaveWasArmed_ = s_.AutoSaveArmed != 0;
  putAutoSaveBack_ = false;
  offerAutoSave_ = false;
  Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
  SetPictureButtonsEnabled(false);
  if (kind == LockKind::ReleaseAutomatic) {
    (*this)[Button::Button3].Down = false;
    (*this)[Button::SpeedButton3].Down = false;
    s_.AutoControlArmed = 0;
    s_.AutoSaveArmed = 0;
  }
  s_.Busy = 1;
  progressShown_ = !label.empty();
  // Showing lets events through once, after the buttons are shown disabled.
  if (progressShown_) seams_.ProgressSeam->Show(label);
  return OperationScope(*this);
}

void ReceiveControls::EndOperation() {
  if (progressShown_) seams_.ProgressSeam->Close();
  progressShown_ = false;
  if (putAutoSaveBack_) {
    (*this)[Button::SpeedButton3].Down = true;
    s_.AutoSaveArmed = 1;
  }
  s_.Busy = 0;
  RestoreButtons(offerAutoSave_);
  if (AfterOperation) AfterOperation();
}

void ReceiveControls::RestoreButtons(bool offerAutoSave) {
  const bool receiving = s_.Sweeping || s_.AutoControlArmed;
  const bool upright = picture_.UprightView;
  const bool enlarged = picture_.ZoomLevel > 0;
  SetPictureButtonsEnabled(!receiving);
  // The turned view holds only a band of the picture in the store and the
  // received lines in the work plane: a flip or a sweep now would lose lines.
  if (upright) (*this)[Button::Button11].Enabled = false;
  // Received lines are painted at whole-picture scale only.
  Enable({Button::Button2, Button::Button3}, !upright && !enlarged);
  (*this)[Button::SpeedButton3].Enabled =
      !upright && !enlarged && ((*this)[Button::Button3].Down || offerAutoSave);
}

// ---- helpers ------------------------------------------------------------------------

ReceiveControls::ReceiveControls(ReceiverState& state, ReceptionSettings& settings, ReceivedPicture& picture,
                                 SweepDisplay& sweep, Seams& seams)
    : s_(state), settings_(settings), picture_(picture), sweep_(sweep), seams_(seams) {
  (*this)[Button::SpeedButton1].Down = true;
  (*this)[Button::SpeedButton3].Enabled = false;
}

bool ReceiveControls::Confirm(std::string_view question) {
  seams_.MessagesSeam->Beep();
  return seams_.MessagesSeam->Confirm(question);
}

void ReceiveControls::ShowDisplay() { picture_.Show(); }

void ReceiveControls::Enable(std::initializer_list<Button> buttons, bool enabled) {
  for (Button b : buttons) (*this)[b].Enabled = enabled;
}

void ReceiveControls::SetPictureButtonsEnabled(bool enabled) {
  for (Button b : kPictureButtons) (*this)[b].Enabled = enabled;
}

void ReceiveControls::ResetUprightView() { picture_.ResetUprightView(); }

std::string ReceiveControls::Button8Caption() const {
  return picture_.UprightView ? UiText::tr("横表示") : UiText::tr("縦表示");
}

void ReceiveControls::ManualSyncMade() {
  (*this)[Button::SpeedButton1].Down = true;
  Enable({Button::Button3, Button::SpeedButton3}, true);
}

void ReceiveControls::ClearPicture(bool alsoWorkPlane) {
  const std::optional<OperationScope> operation =
      BeginOperation(LockKind::KeepAutomatic, UiText::tr("データ初期化中..."));
  if (!operation) return;
  picture_.Clear(alsoWorkPlane, 0);
}

// ---- the buttons --------------------------------------------------------------------

void ReceiveControls::Press(Button button, bool down, bool dialogAccepted) {
  if (Busy()) return;
  (*this)[button].Down = down;
  switch (button) {
    case Button::Button2: Button2Click(); break;
    case Button::Button3: Button3Click(); break;
    case Button::SpeedButton3: SpeedButton3Click(dialogAccepted); break;
    case Button::SpeedButton1: SpeedButton1Click(); break;
    default: break;
  }
}

void ReceiveControls::Button2Click() {
  if (Busy()) return;
  ReceiverState& s = s_;
  if (s.Sweeping) {
    sweep_.EraseCursor();
    ShowDisplay();
    s.Sweeping = 0;
    // Under automatic control the picture buttons stay locked.
    if (!s.AutoControlArmed) SetPictureButtonsEnabled(true);
    return;
  }

  if (PictureShown() && (*this)[Button::Button2].Down) {
    // On No the sweep goes on over the picture at the current column. While
    // the question was open a start signal may have begun the sweep: its
    // lines are not cleared away.
    if (Confirm(ClearQuestion()) && !s.Sweeping && PictureShown()) {
      Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
      SetPictureButtonsEnabled(false);
      ClearPicture(false);
      SetPictureButtonsEnabled(false);
      Enable({Button::Button3, Button::Button2}, true);
      ResetUprightView();
    }
  }

  s.Sweeping = 1;
  SetPictureButtonsEnabled(false);
  Enable({Button::Button3, Button::Button2}, true);
  (*this)[Button::SpeedButton3].Enabled = (*this)[Button::Button3].Down;
}

void ReceiveControls::Button1Click() {
  // A picture command: never while a picture is being received.
  if (!MayRun(Button::Button1)) return;
  ReceiverState& s = s_;
  if (!PictureShown()) return;
  if (!Confirm(ClearQuestion())) return;
  // The question let capture passes run: a sweep that began meanwhile keeps
  // its lines.
  if (s.Sweeping || !PictureShown()) return;

  Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
  SetPictureButtonsEnabled(false);
  (*this)[Button::Button3].Down = false;
  (*this)[Button::SpeedButton3].Down = false;
  s.AutoControlArmed = 0;
  s.AutoSaveArmed = 0;

  ClearPicture(true);

  Enable({Button::Button2, Button::Button3}, true);
  SetPictureButtonsEnabled(true);
  (*this)[Button::SpeedButton3].Enabled = false;
  ResetUprightView();
}

void ReceiveControls::Button3Click() {
  if (Busy()) return;
  ReceiverState& s = s_;
  if (s.AutoControlArmed) {
    s.AutoControlArmed = 0;
    (*this)[Button::SpeedButton3].Enabled = false;
    (*this)[Button::SpeedButton3].Down = false;
    s.AutoSaveArmed = 0;
  } else if (!PictureShown() || s.Sweeping) {
    s.AutoControlArmed = 1;
    (*this)[Button::SpeedButton3].Enabled = true;
  } else {
    if (!Confirm(AutoControlQuestion())) {
      (*this)[Button::Button3].Down = false;
      return;
    }
    // Passes ran during the question; a picture that is no longer shown, or
    // a sweep under way, needs no clear.
    if (PictureShown() && !s.Sweeping) {
      Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
      SetPictureButtonsEnabled(false);
      ClearPicture(false);
      Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, true);
    } else {
      (*this)[Button::SpeedButton3].Enabled = true;
    }
    s.AutoControlArmed = 1;
  }

  if (s.AutoControlArmed) {
    SetPictureButtonsEnabled(false);
  } else if (!s.Sweeping) {
    SetPictureButtonsEnabled(true);
  }
  (*this)[Button::Button3].Down = s.AutoControlArmed != 0;
}

void ReceiveControls::SpeedButton3Click(bool dialogAccepted) {
  if (Busy()) return;
  ButtonState& button = (*this)[Button::SpeedButton3];
  if (button.Down && dialogAccepted) {
    s_.AutoSaveArmed = 1;
    return;
  }
  // Released, or the settings dialog was cancelled.
  button.Down = false;
  s_.AutoSaveArmed = 0;
}

void ReceiveControls::SpeedButton1Click() {
  if (Busy()) return;
  ReceiverState& s = s_;
  if ((*this)[Button::SpeedButton1].Down) {
    LineAssembler::SyncButtonDown(s);
    return;
  }
  // Also switches automatic control and saving off, since they need sync;
  // the buttons keep what they show.
  LineAssembler::SyncButtonUp(s);
  s.AutoControlArmed = 0;
  s.AutoSaveArmed = 0;
}

void ReceiveControls::ComboBox5Change(int index) {
  if (Busy()) return;
  ReceiverState& s = s_;
  settings_.RpmIndex = index;
  DeriveLineParameters(s, settings_);
  LineAssembler::DrumSpeedChanged(s, s.RpmDivider, s.SyncWindow);
  // A partly gathered column would mix the two speeds.
  picture_.RestartColumn();
}

void ReceiveControls::ComboBox4Change(int index) {
  if (Busy()) return;
  ReceiverState& s = s_;
  settings_.SyncLengthIndex = index;
  DeriveLineParameters(s, settings_);
  LineAssembler::SyncLengthChanged(s, s.SyncWindow);
  s.AutoControlArmed = 0;
  s.AutoSaveArmed = 0;
}

// ---- automatic start and stop, the right edge ------------------------------------

void ReceiveControls::AutomaticStart() {
  ReceiverState& s = s_;
  if (s.Sweeping || !s.AutoControlArmed) return;
  (*this)[Button::Button2].Down = true;
  // Nothing may work on the picture while it is being received.
  SetPictureButtonsEnabled(false);
  s.Sweeping = 1;
}

void ReceiveControls::AutomaticStop() {
  ReceiverState& s = s_;
  // A stop tone before the first column is painted is ignored.
  if (!s.Sweeping || !s.AutoControlArmed || s.SweepColumn == 0) return;
  sweep_.EraseCursor();
  ShowDisplay();
  (*this)[Button::Button2].Down = false;
  s.Sweeping = 0;
  if (s.AutoSaveArmed) {
    if (SavePicture) SavePicture();
    return;
  }
  s.AutoControlArmed = 0;
  (*this)[Button::Button3].Down = false;
  SetPictureButtonsEnabled(true);
}

void ReceiveControls::EndOfSweep() {
  ReceiverState& s = s_;
  if (s.AutoControlArmed && s.AutoSaveArmed && settings_.RestartSweepAtEnd) {
    s.Sweeping = 0;
    if (SavePicture) SavePicture();
    // Go on into the fresh picture; a picture that was not cleared (no saver
    // is set) must not have its last row overwritten by new lines.
    if (s.SweepColumn == 0) {
      s.Sweeping = 1;
    } else {
      (*this)[Button::Button2].Down = false;
      (*this)[Button::Button2].Enabled = true;
    }
    return;
  }

  s.Sweeping = 0;
  (*this)[Button::Button2].Down = false;
  (*this)[Button::Button2].Enabled = true;
  if (s.AutoControlArmed && !s.AutoSaveArmed) {
    (*this)[Button::Button3].Down = false;
    s.AutoControlArmed = 0;
    (*this)[Button::SpeedButton3].Enabled = false;
  }
  // Still waiting for the next start signal: nothing may work on the
  // picture, which that signal would go on receiving into.
  SetPictureButtonsEnabled(!s.AutoControlArmed);
  if (s.AutoSaveArmed) if (SavePicture) SavePicture();
}

void ReceiveControls::SaveBeforeEnding() {
  ReceiverState& s = s_;
  if (Busy() || !s.Sweeping || !s.AutoSaveArmed || s.LineCount == 0) return;
  s.Sweeping = 0;
  (*this)[Button::Button2].Down = false;
  if (SavePicture) SavePicture();
}

}  // namespace tarnwell

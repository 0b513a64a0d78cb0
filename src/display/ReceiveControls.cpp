// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ReceiveControls.h"

#include <cstring>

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

bool ReceiveControls::Lock(LockKind kind, std::string_view label) {
  const bool autoSaveWasArmed = s_.AutoSaveArmed != 0;
  Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
  SetPictureButtonsEnabled(false);
  if (kind == LockKind::ReleaseAutomatic) {
    (*this)[Button::Button3].Down = false;
    (*this)[Button::SpeedButton3].Down = false;
    s_.AutoControlArmed = 0;
    s_.AutoSaveArmed = 0;
  }
  s_.Busy = 1;
  Progress& progress = *seams_.ProgressSeam;
  progress.Show(label);
  progress.Step(0);
  return autoSaveWasArmed;
}

void ReceiveControls::Unlock(UnlockKind kind) {
  seams_.ProgressSeam->Close();
  s_.Busy = 0;
  Enable({Button::Button2, Button::Button3}, true);
  SetPictureButtonsEnabled(true);
  (*this)[Button::SpeedButton3].Enabled = kind == UnlockKind::AutoSaveEnabled;
}

void ReceiveControls::ResetUprightView() {
  Button8Caption = UiText::tr("縦表示");
  picture_.ResetUprightView();
}

void ReceiveControls::ManualSyncMade() {
  (*this)[Button::SpeedButton1].Down = true;
  Enable({Button::Button3, Button::SpeedButton3}, true);
}

void ReceiveControls::ReleaseAutomaticButtons() {
  Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
  (*this)[Button::Button3].Down = false;
  (*this)[Button::SpeedButton3].Down = false;
  s_.AutoControlArmed = 0;
  s_.AutoSaveArmed = 0;
}

void ReceiveControls::RestoreAutoSave() {
  (*this)[Button::SpeedButton3].Down = true;
  s_.AutoSaveArmed = 1;
}

void ReceiveControls::BeginZoomRedraw(bool enlarged) {
  SetPictureButtonsEnabled(false);
  (*this)[Button::Button2].Enabled = false;
  if (enlarged) ReleaseAutomaticButtons();
}

void ReceiveControls::EndZoomRedraw(bool enlarged) {
  if (!enlarged) Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, true);
  SetPictureButtonsEnabled(true);
}

void ReceiveControls::UprightViewChanged(bool upright) {
  Button8Caption = upright ? UiText::tr("横表示") : UiText::tr("縦表示");
  Enable({Button::Button2, Button::Button3, Button::SpeedButton3, Button::Button11}, !upright);
}

void ReceiveControls::ClearPicture(bool alsoWorkPlane) {
  Progress& progress = *seams_.ProgressSeam;
  s_.Busy = 1;
  progress.Show(UiText::tr("データ初期化中..."));
  picture_.Clear(alsoWorkPlane, 0);
  progress.Close();
  s_.Busy = 0;
}

void ReceiveControls::BeginAutoSave() {
  Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
}

void ReceiveControls::EndAutoSave() {
  Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, true);
}

void ReceiveControls::AutoSaveFailed() {
  s_.AutoSaveArmed = 0;
  s_.AutoControlArmed = 0;
  (*this)[Button::SpeedButton3].Down = false;
  (*this)[Button::SpeedButton3].Enabled = false;
  (*this)[Button::Button3].Down = false;
  Enable({Button::Button2, Button::Button3}, true);
  SetPictureButtonsEnabled(true);
}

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

  if ((s.PictureLoaded || s.SweepColumn > 0) && (*this)[Button::Button2].Down) {
    // On No the sweep goes on over the picture at the current column.
    if (Confirm(ClearQuestion())) {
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
  if (Busy()) return;
  ReceiverState& s = s_;
  if (s.SweepColumn == 0 && !s.PictureLoaded) return;
  if (!Confirm(ClearQuestion())) return;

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
  } else if ((!s.PictureLoaded && s.SweepColumn == 0) || s.Sweeping) {
    s.AutoControlArmed = 1;
    (*this)[Button::SpeedButton3].Enabled = true;
  } else {
    if (!Confirm(AutoControlQuestion())) {
      (*this)[Button::Button3].Down = false;
      return;
    }
    Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, false);
    SetPictureButtonsEnabled(false);
    ClearPicture(false);
    Enable({Button::Button2, Button::Button3, Button::SpeedButton3}, true);
    SetPictureButtonsEnabled(true);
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
}

void ReceiveControls::ComboBox5Change(int index) {
  if (Busy()) return;
  ReceiverState& s = s_;
  settings_.RpmIndex = index;
  DeriveLineParameters(s, settings_);
  LineAssembler::DrumSpeedChanged(s, s.RpmDivider, s.SyncWindow);
  // A partly gathered column would mix the two speeds.
  s.LinesInColumn = 0;
}

void ReceiveControls::ComboBox4Change(int index) {
  if (Busy()) return;
  ReceiverState& s = s_;
  settings_.SyncLengthIndex = index;
  DeriveLineParameters(s, settings_);
  LineAssembler::SyncLengthChanged(s, s.SyncWindow);
}

void ReceiveControls::AutomaticStart() {
  ReceiverState& s = s_;
  if (s.Sweeping || !s.AutoControlArmed) return;
  (*this)[Button::Button2].Down = true;
  // The other picture buttons are locked already while automatic control is armed.
  Enable({Button::Button1, Button::Button4, Button::Button5, Button::Button6}, false);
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
    // Go on into the fresh picture; a save that kept the picture (it could
    // not be written) must not have its last row overwritten by new lines.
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
  SetPictureButtonsEnabled(true);
  if (s.AutoControlArmed && !s.AutoSaveArmed) {
    (*this)[Button::Button3].Down = false;
    s.AutoControlArmed = 0;
    (*this)[Button::SpeedButton3].Enabled = false;
  }
  if (s.AutoSaveArmed) if (SavePicture) SavePicture();
}

}  // namespace tarnwell

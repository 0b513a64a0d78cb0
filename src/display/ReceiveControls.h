// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The receive controls as state: the shown state (down/up) and the enabled
// state of every command button, and the handlers of the sweep, clear,
// auto-control, auto-save and sync buttons, the two combo boxes, the
// automatic start/stop and the end of sweep. These rules are the only code
// that changes button states; auto save and the decoder call them. The window
// mirrors the states after every event and before every event pass of a long
// operation. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "display/ReceivedPicture.h"
#include "display/SweepDisplay.h"
#include "picture/Seams.h"
#include "picture/UiText.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

enum class Button : int {
  Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8,
  Button9, Button10, Button11, SpeedButton1, SpeedButton2, SpeedButton3, BitBtn1,
  Count
};

// How a long operation locks the window. Every kind disables the command
// buttons and sets Busy; all but printing also release automatic control and
// saving, so that no sweep starts and no picture is saved meanwhile.
enum class LockKind { ReleaseAutomatic, KeepAutomatic };
// What the release enables again: the command buttons with auto save left
// disabled (a save, an export, a print, a view change), or everything,
// auto save included (after a load, which leaves a picture worth saving).
enum class UnlockKind { AutoSaveDisabled, AutoSaveEnabled };

struct ButtonState {
  bool Down = false;
  bool Enabled = true;
};

class ReceiveControls {
 public:
  ReceiveControls(ReceiverState& state, ReceptionSettings& settings, ReceivedPicture& picture,
                  SweepDisplay& sweep, Seams& seams);

  ButtonState& operator[](Button b) { return buttons_[static_cast<int>(b)]; }
  const ButtonState& operator[](Button b) const { return buttons_[static_cast<int>(b)]; }

  // A press of a toggle button (Button2, Button3, SpeedButton3, SpeedButton1)
  // as the operator makes it: the shown state becomes `down`, then its
  // handler runs. `dialogAccepted` is the auto-save settings dialog's answer.
  // Ignored while a long operation runs.
  void Press(Button button, bool down, bool dialogAccepted = false);

  // Toggle-button handlers: the caller has already flipped the shown state.
  void Button2Click();
  void Button1Click();
  void Button3Click();
  // Auto save: `dialogAccepted` is the answer of the settings dialog, asked
  // by the window only when the button went down.
  void SpeedButton3Click(bool dialogAccepted);
  void SpeedButton1Click();
  void ComboBox5Change(int index);
  void ComboBox4Change(int index);

  // Called from the processing pass.
  void AutomaticStart();
  void AutomaticStop();
  void EndOfSweep();

  // Zeroes the store (and the work plane when asked) and blackens the display,
  // under Busy and the progress window.
  void ClearPicture(bool alsoWorkPlane);

  // Automatic saving of a finished picture, run by the stop signal and the
  // end of the sweep; set by whoever composes the receiver.
  std::function<void()> SavePicture;

  // The button states around an automatic save: locked while it writes,
  // released after it, and after a save that could not be made the picture
  // stays for a save by hand and automatic operation stops, so that the next
  // picture cannot overwrite it.
  void BeginAutoSave();
  void EndAutoSave();
  void AutoSaveFailed();

  // A long operation runs (Busy): button handlers ignore their input.
  bool Busy() const { return s_.Busy != 0; }

  void SetPictureButtonsEnabled(bool enabled);

  // The lock around a long operation on the picture: the command buttons
  // disabled, automatic operation released by `kind`, Busy set, and the
  // progress window shown with `label` (its events let through once, after
  // the buttons are shown disabled). Returns whether auto save was armed
  // before, for the operations that restore it.
  bool Lock(LockKind kind, std::string_view label);
  // Closes the progress window, clears Busy and enables the command buttons.
  void Unlock(UnlockKind kind);

  // Back to the view as received, without rebuilding anything: starting a
  // sweep over a cleared picture and clearing the screen do this.
  void ResetUprightView();

  // The manual sync from a click on the display was made: sync is shown on
  // and automatic control and saving can be armed again.
  void ManualSyncMade();

  // After a view operation at the whole picture: an auto save that was
  // armed before the lock is put back down (its button stays disabled).
  void RestoreAutoSave();

  // Around a zoom or pan redraw: an enlarged view cannot start reception, so
  // the reception buttons are locked and automatic operation released; back
  // at the whole picture they are enabled again.
  void BeginZoomRedraw(bool enlarged);
  void EndZoomRedraw(bool enlarged);

  // The upright view was turned on or off: the caption of Button8 tells the
  // next press; while upright neither reception nor the flip can start.
  void UprightViewChanged(bool upright);

  // Caption of Button8, which tells what its next press does; the window
  // shows it after every event like the other button states.
  std::string Button8Caption = UiText::tr("縦表示");

 private:
  // Warning beep and a Yes/No question; false only when the answer is No.
  bool Confirm(std::string_view question);
  void ShowDisplay();
  void Enable(std::initializer_list<Button> buttons, bool enabled);
  // Locks Button2, Button3 and SpeedButton3, releases the two automatic
  // buttons and clears their flags.
  void ReleaseAutomaticButtons();

  ReceiverState& s_;
  ReceptionSettings& settings_;
  ReceivedPicture& picture_;
  SweepDisplay& sweep_;
  Seams& seams_;
  std::array<ButtonState, static_cast<int>(Button::Count)> buttons_{};
};

}  // namespace tarnwell

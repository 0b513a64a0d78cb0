// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The receive controls as state: the shown state (down/up) and the enabled
// state of every command button, the handlers of the sweep, clear,
// auto-control, auto-save and sync buttons, the two combo boxes, the
// automatic start/stop and the end of sweep, and the one mark that a long
// operation runs. They own the receive flags of ReceiverState (Sweeping,
// AutoControlArmed, AutoSaveArmed, Busy): no other code sets them. A long
// operation runs inside an OperationScope handed out here; a second one is
// refused while the first lives, and its end gives the buttons back from the
// state. The window mirrors the states after every event and before every
// event pass of a long operation. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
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
// buttons; ReleaseAutomatic also releases automatic control and saving (a
// data save, a load, an export, a view change), KeepAutomatic leaves them
// (printing, a clear, an automatic save, a zoom).
enum class LockKind { ReleaseAutomatic, KeepAutomatic };

struct ButtonState {
  bool Down = false;
  bool Enabled = true;
};

// A picture command the operator asked for could not run because reception
// began while its dialog was open.
inline std::string NotWhileReceivingText() { return UiText::tr("受信中のため実行できませんでした"); }

class ReceiveControls;

// The mark that a long operation runs, from its beginning to the end of the
// scope. Move-only; its end closes the progress window, clears Busy, gives
// the buttons back from the state and then runs what waited for the
// operation (the capture passes, a termination request).
class OperationScope {
 public:
  OperationScope(OperationScope&& other) noexcept;
  OperationScope& operator=(OperationScope&& other) noexcept;
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
  ~OperationScope();

  // Automatic saving was armed when the operation began.
  bool AutoSaveWasArmed() const;
  // At the end, put automatic saving back down (armed) as it was before.
  void PutAutoSaveBack();
  // At the end, offer automatic saving (its button enabled) even though
  // automatic control is not armed: after a load, after an automatic save,
  // back at the whole picture after a zoom.
  void OfferAutoSave();
  // Ends the operation now (the destructor does nothing more then).
  void End();

 private:
  friend class ReceiveControls;
  explicit OperationScope(ReceiveControls& owner) : owner_(&owner) {}
  ReceiveControls* owner_;
};

class ReceiveControls {
 public:
  ReceiveControls(ReceiverState& state, ReceptionSettings& settings, ReceivedPicture& picture,
                  SweepDisplay& sweep, Seams& seams);
  ReceiveControls(const ReceiveControls&) = delete;
  ReceiveControls& operator=(const ReceiveControls&) = delete;

  ButtonState& operator[](Button b) { return buttons_[static_cast<int>(b)]; }
  const ButtonState& operator[](Button b) const { return buttons_[static_cast<int>(b)]; }

  // A long operation begins: the command buttons disabled (and automatic
  // operation released by `kind`), Busy set, the progress window shown with
  // `label` unless it is empty. Empty while another operation runs: nothing
  // nests.
  std::optional<OperationScope> BeginOperation(LockKind kind, std::string_view label = {});
  // An operation runs: handlers, the display's mouse and the capture passes
  // wait or refuse.
  bool Busy() const { return s_.Busy != 0; }
  // A picture command may run now: no operation runs and its button is
  // enabled (which is never the case while a picture is being received).
  // Handlers ask before and again after any dialog of their own.
  bool MayRun(Button b) const { return !Busy() && (*this)[b].Enabled; }
  // Runs after every operation has ended, once the buttons are back; the
  // capture passes that waited are run from here.
  std::function<void()> AfterOperation;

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

  // The program is ending while a picture is being received with automatic
  // saving armed: the sweep stops and the picture is saved. Otherwise nothing.
  void SaveBeforeEnding();

  // Zeroes the store (and the work plane when asked) and blackens the display,
  // as an operation of its own.
  void ClearPicture(bool alsoWorkPlane);

  // Automatic saving of a finished picture, run by the stop signal and the
  // end of the sweep; set by whoever composes the receiver.
  std::function<void()> SavePicture;

  void SetPictureButtonsEnabled(bool enabled);

  // The manual sync from a click on the display was made: sync is shown on
  // and automatic control and saving can be armed again.
  void ManualSyncMade();

  // Back to the view as received, without rebuilding anything: starting a
  // sweep over a cleared picture, clearing the screen and loading do this.
  void ResetUprightView();

  // Caption of Button8, which tells what its next press does.
  std::string Button8Caption() const;

 private:
  friend class OperationScope;

  // Warning beep and a Yes/No question; false when the answer is No or none.
  bool Confirm(std::string_view question);
  void ShowDisplay();
  void Enable(std::initializer_list<Button> buttons, bool enabled);
  // The enabled states as the state asks for them: nothing that works on the
  // picture while it is being received or awaited, no reception while the
  // view is turned or enlarged, no flip of a turned view.
  void RestoreButtons(bool offerAutoSave);
  void EndOperation();
  // Whether a picture is on the display (received or loaded).
  bool PictureShown() const { return s_.PictureLoaded || s_.SweepColumn > 0; }

  ReceiverState& s_;
  ReceptionSettings& settings_;
  ReceivedPicture& picture_;
  SweepDisplay& sweep_;
  Seams& seams_;
  std::array<ButtonState, static_cast<int>(Button::Count)> buttons_{};

  // The operation under way.
  bool progressShown_ = false;
  bool autoSaveWasArmed_ = false;
  bool putAutoSaveBack_ = false;
  bool offerAutoSave_ = false;
};

}  // namespace tarnwell

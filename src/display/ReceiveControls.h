#pragma once
// The receive controls as state: the shown state (down/up) and the enabled
// state of every command button, and the handlers of the sweep, clear,
// auto-control, auto-save and sync buttons, the two combo boxes, the
// automatic start/stop and the end of sweep. The window mirrors these states
// after every event. Main thread only.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarnwell {

class ReceptionEngine;

enum class Button : int {
  Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8,
  Button9, Button10, Button11, SpeedButton1, SpeedButton2, SpeedButton3, BitBtn1,
  Count
};

struct ButtonState {
  bool Down = false;
  bool Enabled = true;
};

class ReceiveControls {
 public:
  explicit ReceiveControls(ReceptionEngine& engine);

  ButtonState& operator[](Button b) { return buttons_[static_cast<int>(b)]; }
  const ButtonState& operator[](Button b) const { return buttons_[static_cast<int>(b)]; }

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

  // Zeroes the store (and the work plane when asked) and blackens the display.
  void ClearPicture(bool alsoWorkPlane);

  void SetPictureButtonsEnabled(bool enabled);

  // Back to the view as received, without rebuilding anything: starting a
  // sweep over a cleared picture and clearing the screen do this.
  void ResetUprightView();

  // Caption of Button8, which tells what its next press does; the window
  // shows it after every event like the other button states.
  std::string Button8Caption = "縦表示";

 private:
  // Warning beep and a Yes/No question; false only when the answer is No.
  bool Confirm(std::string_view question);
  void ShowDisplay();
  void Enable(std::initializer_list<Button> buttons, bool enabled);

  ReceptionEngine& e_;
  std::array<ButtonState, static_cast<int>(Button::Count)> buttons_{};
};

}  // namespace tarnwell

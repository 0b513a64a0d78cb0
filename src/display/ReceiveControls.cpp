#include "display/ReceiveControls.h"
namespace tarnwell {
// PLACEHOLDER
ReceiveControls::ReceiveControls(ReceptionEngine& engine) : e_(engine) {}
void ReceiveControls::Button2Click() {}
void ReceiveControls::Button1Click() {}
void ReceiveControls::Button3Click() {}
void ReceiveControls::SpeedButton3Click(bool) {}
void ReceiveControls::SpeedButton1Click() {}
void ReceiveControls::ComboBox5Change(int) {}
void ReceiveControls::ComboBox4Change(int) {}
void ReceiveControls::AutomaticStart() {}
void ReceiveControls::AutomaticStop() {}
void ReceiveControls::EndOfSweep() {}
void ReceiveControls::ClearPicture(bool) {}
void ReceiveControls::SetPictureButtonsEnabled(bool) {}
}  // namespace tarnwell

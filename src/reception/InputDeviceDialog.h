// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm9, "入力デバイスの選択": lists the inputs (the standard input, every
// capture source of the sound server by its description, monitors of
// playback devices included, and UDP audio), switches the running capture to
// the chosen one (kept by the source's name; WaveDeviceIndex holds the row)
// and opens the desktop's recording-level control. The list is asked of the
// sound server each time the dialog opens, so that an SDR program's playback
// device made after the start can be chosen. GUI thread only.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reception/InputChoice.h"

class QPushButton;
class QTableWidget;

namespace tarnwell {

class Messages;
struct ReceptionSettings;
class TForm10;

struct InputDeviceHooks {
  // The sound server's capture sources in its order; empty when none answers.
  std::function<std::vector<SoundSource>()> Sources;
  // The input in use now; left empty, the stored one. ChooseInput makes a
  // choice the stored input; left empty, it is written to the settings.
  std::function<InputChoice()> CurrentInput;
  std::function<void(const InputChoice&)> ChooseInput;
  // The main window's CloseCaptureDevice, OpenCaptureDevice answering
  // whether the device now runs, and why it did not (shown to the operator).
  std::function<void()> CloseDevice;
  std::function<bool()> OpenDevice;
  std::function<std::string()> OpenError;
  // Runs the switch once no capture pass or operation is under way (the
  // dialog's events are let through during both); left empty, at once.
  std::function<void(std::function<void()> action)> WhenIdle;
  // Platform edges; left empty, the real ones are used.
  std::function<QString(const QString& name)> FindProgram;                             // full path or ""
  std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;  // detached
  std::function<void(int ms)> Wait;                                                    // blocks the thread
  Messages* MessagesSeam = nullptr;  // null: a message box
};

// A recording-level control found on PATH, with its arguments.
struct VolumeControlCommand {
  QString Program;
  QStringList Arguments;
};
// The first known mixer that `findProgram` finds, or nothing.
std::optional<VolumeControlCommand> FindVolumeControl(const std::function<QString(const QString&)>& findProgram);

class TForm9 : public QDialog {
  Q_OBJECT

 public:
  TForm9(ReceptionSettings& settings, InputDeviceHooks hooks, QWidget* parent = nullptr);
  ~TForm9() override;

  void FormShow();
  void ListView1Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QString NoVolumeControlText();
  // Asks for the sources and fills the list, the current input marked.
  void BuildRows();
  void MarkCurrentRow();
  int SelectedRow() const;
  InputChoice Current() const;
  void ShowError(const QString& text);
  // Closes the running input, makes `chosen` (row `row`) the input and opens it.
  void SwitchTo(int row, const InputChoice& chosen);

  ReceptionSettings& settings_;
  InputDeviceHooks hooks_;
  TForm10* notice_;
  bool switching_ = false;
  std::vector<InputRow> rows_;
  QTableWidget* ListView1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
};

}  // namespace tarnwell

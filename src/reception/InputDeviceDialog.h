// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm9, "入力デバイスの選択": lists the capture devices, switches the running
// capture to the chosen one (WaveDeviceIndex: 0 the standard input, n the
// n-th device of the list) and opens the desktop's recording-level control.
// GUI thread only.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace tarnwell {

class Messages;
struct ReceptionSettings;
class TForm10;

struct InputDeviceHooks {
  // Readable names of the capture devices, device 1 first.
  std::function<std::vector<std::string>()> DeviceNames;
  // The main window's CloseCaptureDevice, and OpenCaptureDevice answering
  // whether the device now runs. A failed open is not reported.
  std::function<void()> CloseDevice;
  std::function<bool()> OpenDevice;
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
  // Builds the list once; a stored device number beyond it becomes 0, the
  // standard input, which is what the main window opened in that case.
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
  void MarkCurrentRow();
  int SelectedRow() const;

  ReceptionSettings& settings_;
  InputDeviceHooks hooks_;
  TForm10* notice_;
  bool switching_ = false;
  QTableWidget* ListView1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
};

}  // namespace tarnwell

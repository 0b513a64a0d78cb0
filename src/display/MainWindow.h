#pragma once
// The main window: holds the receiver's controls, owns the ReceptionEngine
// and the capture device, runs one processing pass per completed capture
// buffer and mirrors the engine's state (buttons, lamps, bitmaps) after every
// event. Main thread only. Geometry in client pixels.

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/Progress.h"
#include "display/QtMessages.h"
#include "display/QtTextPainter.h"
#include "display/ReceiveControls.h"
#include "reception/AudioSource.h"
#include "reception/CaptureCycle.h"
#include "reception/ReceiverState.h"

class QAbstractButton;
class QComboBox;
class QFrame;
class QMouseEvent;
class QPushButton;

namespace tarnwell {

class BitmapView;
class ReceptionEngine;
class TForm4;
class TForm9;

struct MainWindowOptions {
  // A recording played instead of the sound card, at `InputSpeed` times real time.
  std::string InputPath;
  double InputSpeed = 1.0;
  // Makes the audio source instead of the sound card or InputPath (tests).
  std::function<std::unique_ptr<AudioSource>()> MakeSource;
  // Sees the samples of every pass, in pass order, before the engine does.
  std::function<void(const std::int16_t* samples, int count)> PassTap;
  // Answers questions and shows errors instead of message boxes (tests).
  Messages* MessagesOverride = nullptr;
  // The settings file; empty means the program's own (beside the executable
  // or in the user's configuration folder). "-" means none (tests).
  std::string SettingsPath;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 888;
  static constexpr int kClientHeight = 551;

  explicit TForm1(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  ReceptionEngine& Engine() { return *engine_; }
  // The progress window that long operations show; null falls back to none.
  void SetProgressWindow(Progress* progress);

  // The capture device: the cycle of buffers and the audio source feeding it.
  void OpenCaptureDevice();
  void CloseCaptureDevice();
  bool CaptureOpen() const { return source_ != nullptr && cycle_.IsOpen(); }
  // The running audio source, null while the device is closed.
  const AudioSource* CaptureSource() const { return source_.get(); }

  // Runs a pass over every completed buffer, in rotation order; a call made
  // while a pass runs returns at once (the running loop picks the buffer up).
  void ProcessBuffer();

  // Every activation: the first one reports a failed start-up and closes.
  void FormActivate();
  bool ClosedForStartupError() const { return closedForStartupError_; }

  // Shows the engine's state: buttons, lamps, captions.
  void RefreshFromEngine();

 signals:
  void Closed();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();

  // Construction steps that later features fill in.
  void LoadSettings();
  void SetColourExportAutoSaveStartValues();
  void SaveSettings();

  std::unique_ptr<AudioSource> MakeAudioSource();
  void NotifyBufferReady();

  // Event handlers, named after their controls.
  void Button2Click(bool down);
  void Button1Click();
  void Button3Click(bool down);
  void SpeedButton3Click(bool down);
  void SpeedButton1Click(bool down);
  void ComboBox5Change(int index);
  void ComboBox4Change(int index);
  void Button9Click();
  void SpeedButton2Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button10Click();
  void Button11Click();
  void BitBtn1Click();
  void Image1MouseDown(QMouseEvent* event);
  void Image1MouseUp(QMouseEvent* event);
  void Image3MouseUp(QMouseEvent* event);

  // The auto-save settings dialog; true when the operator accepted it.
  bool AskAutoSaveSettings();

  void ShowLamp(QFrame* lamp, Lamp colour, Lamp& shown);

  MainWindowOptions options_;
  std::unique_ptr<ReceptionEngine> engine_;
  QtMessages qtMessages_;
  QtTextPainter qtTextPainter_;
  Messages* messages_;

  CaptureCycle cycle_;
  std::unique_ptr<AudioSource> source_;
  std::array<std::int16_t, kBufferSamples> passSamples_{};
  bool inPass_ = false;
  bool closedForStartupError_ = false;

  std::array<QAbstractButton*, static_cast<int>(Button::Count)> buttons_{};
  QComboBox* comboBox5_ = nullptr;
  QComboBox* comboBox4_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QPushButton* button8_ = nullptr;
  BitmapView* image1_ = nullptr;
  BitmapView* image3_ = nullptr;
  QFrame* panel2_ = nullptr;
  QFrame* panel3_ = nullptr;
  QFrame* panel8_ = nullptr;
  Lamp shownPanel2_ = Lamp::Black;
  Lamp shownPanel3_ = Lamp::Black;
  Lamp shownPanel8_ = Lamp::Black;
  std::string shownButton8Caption_ = "縦表示";

  std::string settingsPath_;
  TForm4* detailDialog_ = nullptr;
  TForm9* deviceDialog_ = nullptr;
};

}  // namespace tarnwell

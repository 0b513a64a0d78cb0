// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the receiver's controls laid out, connected to the
// engine's handlers, and the engine's state (buttons, lamps, bitmaps) shown
// after every event, every processing pass and before every event pass of a
// long operation. The running receiver (engine, capture device, settings
// file) is the ReceiverController it owns. Main thread only. Geometry in
// client pixels.

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/ReceiverController.h"
#include "display/ReceiveControls.h"
#include "picture/Progress.h"
#include "windowing/QtMessages.h"
#include "windowing/QtTextPainter.h"
#include "reception/ReceiverState.h"

class QAbstractButton;
class QComboBox;
class QFrame;
class QMouseEvent;
class QPushButton;

namespace tarnwell {

class BitmapView;
class TForm2;
class ChooserSeam;
class Printer;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm8;
class TForm9;
class ScheduleDriver;

struct MainWindowOptions : ReceiverOptions {
  // Answers questions and shows errors instead of message boxes (tests).
  Messages* MessagesOverride = nullptr;
  // A received-data file loaded once the window is up, as "データ読込" would.
  std::string DataFilePath;
  // Stand-ins for the modal dialogs and the printer (tests); unset: the real ones.
  ChooserSeam* ChooserOverride = nullptr;
  Printer* PrinterOverride = nullptr;
  std::function<bool()> AutoSaveDialogOverride;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 888;
  static constexpr int kClientHeight = 551;

  explicit TForm1(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  ReceiverController& Controller() { return *controller_; }
  // Following a schedule: the schedule window and what it arms.
  ScheduleDriver& Schedule() { return *schedule_; }
  ReceptionEngine& Engine() { return controller_->Engine(); }
  // The progress window that long operations show; null falls back to none.
  void SetProgressWindow(TForm2* progress);

  // The capture device, as the controller runs it.
  void OpenCaptureDevice() { controller_->OpenCaptureDevice(); }
  void CloseCaptureDevice() { controller_->CloseCaptureDevice(); }
  bool CaptureOpen() const { return controller_->CaptureOpen(); }
  const AudioSource* CaptureSource() const { return controller_->CaptureSource(); }

  // Every activation: the first one reports a failed start-up and closes.
  void FormActivate();
  // Ends the program as the exit button does, after saving a picture still
  // being received when automatic saving is armed (nobody may be there to
  // press a button for it).
  void EndOnSignal();
  bool ClosedForStartupError() const { return closedForStartupError_; }

  // Shows the engine's state: buttons, lamps, captions, combo selections.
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
  // The stored position, or the primary screen when it is on no screen now.
  void PlaceOnScreen(int storedX, int storedY);
  void ConnectControls(const MainWindowOptions& options);

  // Runs a handler unless a long operation is under way, then shows the
  // state. Input during an operation only brings the progress window back.
  void Handle(const std::function<void()>& handler);

  // The auto-save settings dialog; true when the operator accepted it.
  bool AskAutoSaveSettings();
  void OpenDetailSettings();
  void OpenDeviceDialog();

  void ShowLamp(QFrame* lamp, Lamp colour, Lamp& shown);
  // The capture and saving problems an unattended station must not hide, in
  // the title: no box that waits for a click.
  void ShowCaptureNotices();

  Messages* messages_;
  std::unique_ptr<ReceiverController> controller_;
  QtMessages qtMessages_;
  QtTextPainter qtTextPainter_;
  Messages* messagesOverride_;
  bool closedForStartupError_ = false;
  std::string dataFilePath_;

  std::array<QAbstractButton*, static_cast<int>(Button::Count)> buttons_{};
  QComboBox* comboBox5_ = nullptr;
  QComboBox* comboBox4_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QPushButton* button8_ = nullptr;
  QPushButton* scheduleButton_ = nullptr;
  BitmapView* image1_ = nullptr;
  BitmapView* image3_ = nullptr;
  QFrame* panel2_ = nullptr;
  QFrame* panel3_ = nullptr;
  QFrame* panel8_ = nullptr;
  Lamp shownPanel2_ = Lamp::Black;
  Lamp shownPanel3_ = Lamp::Black;
  bool shownClockMeasured_ = false;
  double shownClockPpm_ = 0.0;
  Lamp shownPanel8_ = Lamp::Black;
  std::string shownButton8Caption_;
  QString captureLostNotice_;
  QString inputNotice_;
  QString lostAudioNotice_;
  QString waitingPicturesNotice_;
  std::size_t shownWaitingPictures_ = 0;
  QString scheduleNotice_;
  std::unique_ptr<ScheduleDriver> schedule_;

  TForm4* detailDialog_ = nullptr;
  TForm5* form5_ = nullptr;
  TForm3* form3_ = nullptr;
  TForm6* form6_ = nullptr;
  TForm8* form8_ = nullptr;
  std::unique_ptr<Printer> qtPrinter_;
  Printer* printer_ = nullptr;
  std::function<bool()> autoSaveDialogOverride_;
  TForm9* deviceDialog_ = nullptr;
};

}  // namespace tarnwell

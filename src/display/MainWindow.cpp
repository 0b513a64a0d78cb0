#include "display/MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "display/BitmapView.h"
#include "display/WindowFont.h"
#include "reception/AudioSources.h"
#include "reception/InputDeviceDialog.h"
#include "reception/ReceptionEngine.h"
#include "settings/DetailSettingsDialog.h"
#include "settings/SettingsFile.h"

namespace tarnwell {

namespace {

constexpr char kDeviceOpenError[] = "録音デバイスをオープンできないためプログラムの実行ができません";
constexpr char kBufferError[] = "バッファを確保できないためプログラムの実行ができません";

std::string RecordingOpenError(const std::string& path, const std::string& reason) {
  std::string text = "録音ファイル " + path + " を読み込めないためプログラムの実行ができません";
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

// The input device button's picture: a small microphone on its stand.
QIcon MicrophoneIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.2));
  p.setBrush(QColor(90, 90, 110));
  p.drawRoundedRect(QRectF(5.5, 1.5, 5, 8), 2.5, 2.5);
  p.setBrush(Qt::NoBrush);
  QPainterPath cup;
  cup.moveTo(3.5, 7);
  cup.quadTo(3.5, 12, 8, 12);
  cup.quadTo(12.5, 12, 12.5, 7);
  p.drawPath(cup);
  p.drawLine(QPointF(8, 12), QPointF(8, 14.5));
  p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
  return QIcon(pixmap);
}

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// A panel with a lowered outer bevel, as all panels of the window have.
QFrame* MakePanel(QWidget* parent, const char* name, QRect geometry) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setGeometry(geometry);
  return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QPoint place, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->adjustSize();
  label->move(place);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  // Enter presses the focused button; elsewhere it reaches the window.
  button->setAutoDefault(true);
  return button;
}

// A toggle button that goes down and up by itself, caption 15 pixels high.
QPushButton* MakeToggle(QWidget* parent, const char* name, QRect geometry, const QString& text) {
  QPushButton* button = MakeButton(parent, name, geometry, text);
  button->setCheckable(true);
  button->setFont(WindowFont(15));
  return button;
}

}  // namespace

TForm1::TForm1(MainWindowOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      qtMessages_(this),
      messages_(options_.MessagesOverride ? options_.MessagesOverride : &qtMessages_) {
  // 1. The window and its controls.
  BuildControls();

  // 2.-3. Capture format and start values of the reception state; the engine
  // also builds its filter, tone and spectrum tables and black bitmaps here.
  engine_ = std::make_unique<ReceptionEngine>();
  engine_->SetSeams(nullptr, messages_, &qtTextPainter_);
  engine_->Controls[Button::SpeedButton1].Down = true;
  engine_->Controls[Button::SpeedButton3].Enabled = false;

  // 4. Default selections ("120 rpm", "20 msec"), then the stored settings.
  engine_->RpmIndex = 0;
  engine_->SyncLengthIndex = 3;
  LoadSettings();
  {
    const QSignalBlocker block5(comboBox5_);
    const QSignalBlocker block4(comboBox4_);
    comboBox5_->setCurrentIndex(std::clamp(engine_->RpmIndex, 0, comboBox5_->count() - 1));
    comboBox4_->setCurrentIndex(std::clamp(engine_->SyncLengthIndex, 0, comboBox4_->count() - 1));
  }

  // 5.-6.
  SetColourExportAutoSaveStartValues();
  engine_->DeriveLineParameters();

  // 10. The two bitmaps, shown through views over their bytes.
  image1_->SetBitmap(&engine_->DisplayBitmap);
  image3_->SetBitmap(&engine_->SpectrumBitmap);
  engine_->ShowDisplay = [this] { image1_->update(); };
  engine_->ShowSpectrum = [this] { image3_->update(); };

  ConnectControls();
  RefreshFromEngine();

  // 12.-13.
  QCoreApplication::processEvents();
  OpenCaptureDevice();
}

TForm1::~TForm1() {
  // The device first, so that no buffer is processed once the bitmaps are gone.
  CloseCaptureDevice();
  image1_->SetBitmap(nullptr);
  image3_->SetBitmap(nullptr);
  engine_->DisplayBitmap = Bitmap24{};
  engine_->SpectrumBitmap = Bitmap24{};
  SaveSettings();
}

void TForm1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tarnwell"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  move(123, 127);

  auto* scrollBox1 = new QScrollArea(this);
  scrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  scrollBox1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  scrollBox1->setLineWidth(2);
  scrollBox1->setGeometry(5, 8, 764, 504);
  image1_ = new BitmapView;
  image1_->setObjectName(QStringLiteral("Image1"));
  image1_->setFixedSize(760, 500);
  image1_->setCursor(Qt::CrossCursor);
  scrollBox1->setWidget(image1_);

  auto* panel7 = MakePanel(this, "Panel7", QRect(776, 8, 102, 108));
  panel7->setAutoFillBackground(true);
  QPalette silver = panel7->palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  panel7->setPalette(silver);
  image3_ = new BitmapView(panel7);
  image3_->setObjectName(QStringLiteral("Image3"));
  image3_->setGeometry(1, 1, 100, 106);

  auto* groupBox2 = new QGroupBox(QStringLiteral("受信操作"), this);
  groupBox2->setObjectName(QStringLiteral("GroupBox2"));
  groupBox2->setGeometry(775, 122, 105, 193);
  QPushButton* button2 = MakeToggle(groupBox2, "Button2", QRect(8, 24, 89, 33), QStringLiteral("掃　　 引"));
  QFont sweepFont = WindowFont(15);
  sweepFont.setBold(true);
  button2->setFont(sweepFont);
  QPalette red = button2->palette();
  red.setColor(QPalette::ButtonText, Qt::red);
  button2->setPalette(red);
  QPushButton* button3 = MakeToggle(groupBox2, "Button3", QRect(8, 64, 89, 33), QStringLiteral("自動制御"));
  QPushButton* speedButton3 =
      MakeToggle(groupBox2, "SpeedButton3", QRect(8, 104, 89, 33), QStringLiteral("自動保存"));
  QPushButton* speedButton1 =
      MakeToggle(groupBox2, "SpeedButton1", QRect(8, 144, 89, 33), QStringLiteral("同　　　期"));

  auto* groupBox1 = new QGroupBox(QStringLiteral("パラメータ"), this);
  groupBox1->setObjectName(QStringLiteral("GroupBox1"));
  groupBox1->setGeometry(775, 321, 105, 129);
  MakeLabel(groupBox1, "Label3", QPoint(11, 16), QStringLiteral("回転速度"));
  comboBox5_ = new QComboBox(groupBox1);
  comboBox5_->setObjectName(QStringLiteral("ComboBox5"));
  comboBox5_->addItems({QStringLiteral("120 rpm"), QStringLiteral("60 rpm")});
  comboBox5_->setGeometry(24, 30, 73, 20);
  MakeLabel(groupBox1, "Label1", QPoint(11, 53), QStringLiteral("同期信号長"));
  comboBox4_ = new QComboBox(groupBox1);
  comboBox4_->setObjectName(QStringLiteral("ComboBox4"));
  for (int ms : {8, 10, 15, 20, 25, 30, 35, 40, 45, 50}) comboBox4_->addItem(QStringLiteral("%1 msec").arg(ms));
  comboBox4_->setGeometry(24, 68, 73, 20);
  // The boxes are narrow: less inner margin keeps "120 rpm" whole.
  for (QComboBox* box : {comboBox5_, comboBox4_}) box->setStyleSheet(QStringLiteral("QComboBox { padding-left: 3px; }"));
  QPushButton* speedButton2 = MakeButton(groupBox1, "SpeedButton2", QRect(8, 94, 25, 25), QString());
  speedButton2->setIcon(MicrophoneIcon());
  speedButton2->setIconSize(QSize(16, 16));
  QPushButton* button9 = MakeButton(groupBox1, "Button9", QRect(39, 94, 60, 25), QStringLiteral("詳細設定"));
  // Speed buttons never take the keyboard focus.
  for (QPushButton* b : {speedButton1, speedButton2, speedButton3}) b->setFocusPolicy(Qt::NoFocus);

  auto* panel1 = new QFrame(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1->setGeometry(776, 456, 105, 57);
  MakeLabel(panel1, "Label2", QPoint(16, 6), QStringLiteral("同期検出"));
  MakeLabel(panel1, "Label4", QPoint(16, 22), QStringLiteral("同期補足"));
  MakeLabel(panel1, "Label15", QPoint(16, 38), QStringLiteral("制御信号"));
  panel2_ = MakePanel(panel1, "Panel2", QRect(72, 8, 17, 9));
  panel3_ = MakePanel(panel1, "Panel3", QRect(72, 24, 17, 9));
  panel8_ = MakePanel(panel1, "Panel8", QRect(72, 40, 17, 9));
  for (QFrame* lamp : {panel2_, panel3_, panel8_}) {
    lamp->setAutoFillBackground(true);
    QPalette black = lamp->palette();
    black.setColor(QPalette::Window, Qt::black);
    lamp->setPalette(black);
  }

  QPushButton* button4 = MakeButton(this, "Button4", QRect(8, 520, 90, 25), QStringLiteral("データ読込"));
  QPushButton* button5 = MakeButton(this, "Button5", QRect(104, 520, 90, 25), QStringLiteral("データ保存"));
  QPushButton* button6 = MakeButton(this, "Button6", QRect(200, 520, 90, 25), QStringLiteral("画像保存"));
  QPushButton* button7 = MakeButton(this, "Button7", QRect(296, 520, 90, 25), QStringLiteral("印刷"));
  QPushButton* button1 = MakeButton(this, "Button1", QRect(392, 520, 90, 25), QStringLiteral("画面消去"));
  button8_ = MakeButton(this, "Button8", QRect(488, 520, 90, 25), QStringLiteral("縦表示"));
  QPushButton* button11 = MakeButton(this, "Button11", QRect(584, 520, 90, 25), QStringLiteral("XY反転"));
  QPushButton* button10 = MakeButton(this, "Button10", QRect(680, 520, 90, 25), QStringLiteral("色処理"));
  bitBtn1_ = MakeButton(this, "BitBtn1", QRect(776, 520, 105, 25), QStringLiteral("終　　　　了"));
  bitBtn1_->setDefault(true);

  auto at = [this](Button b) -> QAbstractButton*& { return buttons_[static_cast<int>(b)]; };
  at(Button::Button1) = button1;
  at(Button::Button2) = button2;
  at(Button::Button3) = button3;
  at(Button::Button4) = button4;
  at(Button::Button5) = button5;
  at(Button::Button6) = button6;
  at(Button::Button7) = button7;
  at(Button::Button8) = button8_;
  at(Button::Button9) = button9;
  at(Button::Button10) = button10;
  at(Button::Button11) = button11;
  at(Button::SpeedButton1) = speedButton1;
  at(Button::SpeedButton2) = speedButton2;
  at(Button::SpeedButton3) = speedButton3;
  at(Button::BitBtn1) = bitBtn1_;
}

void TForm1::ConnectControls() {
  auto button = [this](Button b) { return buttons_[static_cast<int>(b)]; };
  auto onToggle = [this, &button](Button b, void (TForm1::*handler)(bool)) {
    connect(button(b), &QAbstractButton::clicked, this, handler);
  };
  auto onClick = [this, &button](Button b, void (TForm1::*handler)()) {
    connect(button(b), &QAbstractButton::clicked, this, handler);
  };
  onToggle(Button::Button2, &TForm1::Button2Click);
  onToggle(Button::Button3, &TForm1::Button3Click);
  onToggle(Button::SpeedButton3, &TForm1::SpeedButton3Click);
  onToggle(Button::SpeedButton1, &TForm1::SpeedButton1Click);
  onClick(Button::Button1, &TForm1::Button1Click);
  onClick(Button::Button9, &TForm1::Button9Click);
  onClick(Button::SpeedButton2, &TForm1::SpeedButton2Click);
  onClick(Button::Button4, &TForm1::Button4Click);
  onClick(Button::Button5, &TForm1::Button5Click);
  onClick(Button::Button6, &TForm1::Button6Click);
  onClick(Button::Button7, &TForm1::Button7Click);
  onClick(Button::Button8, &TForm1::Button8Click);
  onClick(Button::Button10, &TForm1::Button10Click);
  onClick(Button::Button11, &TForm1::Button11Click);
  onClick(Button::BitBtn1, &TForm1::BitBtn1Click);
  connect(comboBox5_, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox5Change);
  connect(comboBox4_, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox4Change);
  image1_->MouseDown = [this](QMouseEvent* e) { Image1MouseDown(e); };
  image1_->MouseUp = [this](QMouseEvent* e) { Image1MouseUp(e); };
  image3_->MouseUp = [this](QMouseEvent* e) { Image3MouseUp(e); };
}

void TForm1::SetProgressWindow(Progress* progress) { engine_->SetSeams(progress, messages_, &qtTextPainter_); }

// ---- construction steps of later features ---------------------------------

// Reception settings, combo selections, input device, window position and the
// sweep-restart flag from the settings file.
void TForm1::LoadSettings() {
  if (options_.SettingsPath == "-") return;
  settingsPath_ = options_.SettingsPath.empty() ? SettingsPathForThisProgram() : options_.SettingsPath;
  const StoredSettings stored = tarnwell::LoadSettings(settingsPath_);
  ApplySettings(stored, *engine_);
  // A stored device that has gone away opens the standard input instead of
  // ending the program at start-up.
  if (options_.InputPath.empty() && !options_.MakeSource)
    engine_->Settings.WaveDeviceIndex = UsableDeviceIndex(engine_->Settings.WaveDeviceIndex, InputDeviceNames().size());
  move(stored.FormX, stored.FormY);
}

// Will set the start values of the colour processing, export and auto-save
// members.
void TForm1::SetColourExportAutoSaveStartValues() {}

// Writes the settings file; a file that cannot be written is reported rather
// than lost in silence.
void TForm1::SaveSettings() {
  if (settingsPath_.empty()) return;
  const auto result = tarnwell::SaveSettings(settingsPath_, CollectSettings(*engine_, x(), y()));
  if (!result.Ok) {
    messages_->Beep();
    messages_->Error(SaveErrorText(result));
  }
}

// ---- capture device ----------------------------------------------------------

std::unique_ptr<AudioSource> TForm1::MakeAudioSource() {
  if (options_.MakeSource) return options_.MakeSource();
  if (!options_.InputPath.empty()) return MakeFileSource(options_.InputPath, options_.InputSpeed);
  return MakeDeviceSource(engine_->Settings.WaveDeviceIndex);
}

void TForm1::OpenCaptureDevice() {
  if (CaptureOpen()) return;
  ReceiverState& s = engine_->State;
  if (!cycle_.Open()) {
    s.StartupErrorPending = 1;
    s.StartupErrorText = kBufferError;
    return;
  }
  s.NextBufferIndex = 0;
  source_ = MakeAudioSource();
  std::string reason;
  if (source_ && source_->Start(cycle_, [this] { NotifyBufferReady(); }, reason)) return;
  source_.reset();
  cycle_.Close();
  s.StartupErrorPending = 1;
  s.StartupErrorText = options_.InputPath.empty() || options_.MakeSource ? std::string(kDeviceOpenError)
                                                                          : RecordingOpenError(options_.InputPath, reason);
}

void TForm1::CloseCaptureDevice() {
  if (!source_ && !cycle_.IsOpen()) return;
  if (source_) {
    source_->Stop();
    source_.reset();
  }
  cycle_.Close();
  engine_->State.NextBufferIndex = 0;
}

// Called by the audio source for every completed buffer; the pass itself
// runs later from the event loop, never inside the source's delivery.
void TForm1::NotifyBufferReady() {
  QMetaObject::invokeMethod(this, &TForm1::ProcessBuffer, Qt::QueuedConnection);
}

void TForm1::ProcessBuffer() {
  // Long operations inside a pass let events through; a notification that
  // arrives then must not start a second pass inside the first. The loop
  // below takes its buffer instead, so every buffer is processed once, in
  // rotation order, however the notifications were bunched or skipped.
  if (inPass_) return;
  inPass_ = true;
  while (cycle_.IsOpen()) {
    const std::int16_t* buffer = cycle_.NextCompleted();
    if (buffer == nullptr) break;
    std::copy_n(buffer, kBufferSamples, passSamples_.begin());
    cycle_.HandBack();
    engine_->State.NextBufferIndex = cycle_.NextBufferIndex();
    if (options_.PassTap) options_.PassTap(passSamples_.data(), kBufferSamples);
    engine_->ProcessSamples(passSamples_.data());
    RefreshFromEngine();
  }
  inPass_ = false;
}

// ---- activation and closing ------------------------------------------------------

void TForm1::FormActivate() {
  ReceiverState& s = engine_->State;
  if (s.FirstActivationDone) return;
  s.FirstActivationDone = 1;
  if (!s.StartupErrorPending) return;
  messages_->Beep();
  messages_->Error(s.StartupErrorText);
  closedForStartupError_ = true;
  close();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Some platforms (no window manager, offscreen) never activate the window:
  // the first showing stands in for the first activation then.
  if (!engine_->State.FirstActivationDone) QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // The exit button is the default button: Enter that no control took presses it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (bitBtn1_->isEnabled()) bitBtn1_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- showing the engine's state ------------------------------------------------

void TForm1::RefreshFromEngine() {
  for (int i = 0; i < static_cast<int>(Button::Count); ++i) {
    QAbstractButton* button = buttons_[static_cast<std::size_t>(i)];
    if (button == nullptr) continue;
    const ButtonState& state = engine_->Controls[static_cast<Button>(i)];
    const QSignalBlocker block(button);
    if (button->isCheckable() && button->isChecked() != state.Down) button->setChecked(state.Down);
    if (button->isEnabled() != state.Enabled) button->setEnabled(state.Enabled);
  }
  if (engine_->Controls.Button8Caption != shownButton8Caption_) {
    shownButton8Caption_ = engine_->Controls.Button8Caption;
    button8_->setText(QString::fromStdString(shownButton8Caption_));
  }
  ShowLamp(panel2_, engine_->State.Panel2, shownPanel2_);
  ShowLamp(panel3_, engine_->State.Panel3, shownPanel3_);
  ShowLamp(panel8_, engine_->State.Panel8, shownPanel8_);
}

void TForm1::ShowLamp(QFrame* lamp, Lamp colour, Lamp& shown) {
  if (colour == shown) return;
  shown = colour;
  QPalette palette = lamp->palette();
  palette.setColor(QPalette::Window, ToQColor(LampRgb(colour)));
  lamp->setPalette(palette);
}

// ---- handlers ------------------------------------------------------------------------

void TForm1::Button2Click(bool down) {
  engine_->Controls[Button::Button2].Down = down;
  engine_->Controls.Button2Click();
  RefreshFromEngine();
}

void TForm1::Button1Click() {
  engine_->Controls.Button1Click();
  RefreshFromEngine();
}

void TForm1::Button3Click(bool down) {
  engine_->Controls[Button::Button3].Down = down;
  engine_->Controls.Button3Click();
  RefreshFromEngine();
}

void TForm1::SpeedButton3Click(bool down) {
  engine_->Controls[Button::SpeedButton3].Down = down;
  const bool accepted = down && AskAutoSaveSettings();
  engine_->Controls.SpeedButton3Click(accepted);
  RefreshFromEngine();
}

// Will show the auto-save settings dialog (TForm8) modally and return
// whether it was accepted; until it exists, arming is always cancelled.
bool TForm1::AskAutoSaveSettings() { return false; }

void TForm1::SpeedButton1Click(bool down) {
  engine_->Controls[Button::SpeedButton1].Down = down;
  engine_->Controls.SpeedButton1Click();
  RefreshFromEngine();
}

void TForm1::ComboBox5Change(int index) {
  engine_->Controls.ComboBox5Change(index);
  RefreshFromEngine();
}

void TForm1::ComboBox4Change(int index) {
  engine_->Controls.ComboBox4Change(index);
  RefreshFromEngine();
}

void TForm1::Button9Click() {
  if (!detailDialog_) detailDialog_ = new TForm4(engine_->Settings, this, image1_);
  detailDialog_->exec();
}

void TForm1::SpeedButton2Click() {
  if (!deviceDialog_) {
    InputDeviceHooks hooks;
    hooks.DeviceNames = &InputDeviceNames;
    hooks.CloseDevice = [this] { CloseCaptureDevice(); };
    hooks.OpenDevice = [this] {
      OpenCaptureDevice();
      return CaptureOpen();
    };
    hooks.MessagesSeam = options_.MessagesOverride;
    deviceDialog_ = new TForm9(engine_->Settings, std::move(hooks), this);
  }
  deviceDialog_->exec();
}

// Will load a received-data file.
void TForm1::Button4Click() {}

// Will save the picture as a received-data file.
void TForm1::Button5Click() {}

// Will export the picture as a bitmap or JPEG file or to the clipboard.
void TForm1::Button6Click() {}

// Will print the picture.
void TForm1::Button7Click() {}

// Will switch between the upright and the normal view.
void TForm1::Button8Click() {}

// Will open the colour processing dialog (TForm5).
void TForm1::Button10Click() {}

// Will flip the picture in X and Y.
void TForm1::Button11Click() {}

void TForm1::BitBtn1Click() { close(); }

// Will start a zoom rectangle or a pan.
void TForm1::Image1MouseDown(QMouseEvent*) {}

// Will zoom or pan the display.
void TForm1::Image1MouseUp(QMouseEvent*) {}

void TForm1::Image3MouseUp(QMouseEvent* event) {
  engine_->Spectrum.MouseUp(event->button() == Qt::LeftButton);
  image3_->update();
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/ScheduleDriver.h"
#include "windowing/BitmapView.h"
#include "windowing/ProgressWindow.h"
#include "windowing/WindowFont.h"
#include "reception/InputDeviceDialog.h"
#include "reception/SoundServerQuery.h"
#include "settings/DetailSettingsDialog.h"
#include "settings/WindowPlacement.h"
#include "storage/AutoSaveDialog.h"
#include "storage/ChooserSeam.h"
#include "storage/ExportDialog.h"
#include "storage/FileChooserDialog.h"
#include "storage/Printing.h"
#include "storage/QtPrinter.h"
#include "views/ColourDialog.h"
#include "views/DisplayMouse.h"

namespace tarnwell {

namespace {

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

// The schedule button's picture: a small clock face.
QIcon ClockIcon() {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.2));
  p.setBrush(QColor(235, 235, 220));
  p.drawEllipse(QRectF(1, 1, 12, 12));
  p.drawLine(QPointF(7, 7), QPointF(7, 3.5));
  p.drawLine(QPointF(7, 7), QPointF(9.5, 8.5));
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
      messages_(options.MessagesOverride ? options.MessagesOverride : &qtMessages_),
      controller_(std::make_unique<ReceiverController>(options, this)),
      qtMessages_(this),
      messagesOverride_(options.MessagesOverride),
      dataFilePath_(options.DataFilePath),
      autoSaveDialogOverride_(options.AutoSaveDialogOverride) {
  BuildControls();

  ReceptionEngine& e = Engine();
  e.Window.Set(nullptr, messages_, &qtTextPainter_);
  // The stored settings come before the first look at the window, so the
  // combo boxes and the position show them from the start.
  const StoredSettings stored = controller_->LoadSettings();
  PlaceOnScreen(stored.FormX, stored.FormY);

  // The bitmaps are shown through views over their own bytes.
  image1_->SetBitmap(&e.Picture.DisplayBitmap);
  image3_->SetBitmap(&e.SpectrumBitmap);
  e.Window.ShowDisplay = [this] { image1_->update(); };
  e.Window.ShowSpectrum = [this] { image3_->update(); };
  // No box: an unattended station must go on receiving. The title keeps the
  // running total where the operator sees it.
  controller_->OnAudioLost = [this](std::uint64_t lostSamples) {
    lostAudioNotice_ = tr("音声欠落 %1 秒").arg(static_cast<double>(lostSamples) / kSampleRateHz, 0, 'f', 1);
    ShowCaptureNotices();
  };
  controller_->OnCaptureLost = [this](bool lost) {
    captureLostNotice_ = lost ? tr("録音デバイス停止中・再接続待ち") : QString();
    ShowCaptureNotices();
  };
  controller_->OnInputNotice = [this](SourceNotice notice, const std::string& subject) {
    const QString name = QString::fromStdString(subject);
    switch (notice) {
      case SourceNotice::ChosenSourceMissing:
        inputNotice_ = tr("入力ソース %1 が見つかりません・標準の入力デバイスで受信中").arg(name);
        break;
      case SourceNotice::WaitingForPackets:
        inputNotice_ = tr("%1 の音声待ち").arg(name);
        break;
      case SourceNotice::None:
        inputNotice_.clear();
        break;
    }
    ShowCaptureNotices();
  };
  // A picture that cannot be saved: no box that waits for a click, reception
  // goes on; the picture waits and the title says so until it is written.
  e.AutoSave.OnTrouble = [](const SaveTrouble& trouble) {
    if (trouble.Dropped) {
      std::fprintf(stderr, "tarnwell: gave up the picture for %s: %s\n", trouble.Path.c_str(), trouble.Reason.c_str());
    } else {
      std::fprintf(stderr, "tarnwell: cannot write %s (%s); the picture is kept and written as soon as the folder takes it (%d waiting)\n",
                   trouble.Path.c_str(), trouble.Reason.c_str(), trouble.Waiting);
    }
  };

  // The schedule's settings come with the others; it follows from the start
  // when it was following at the last end.
  schedule_ = std::make_unique<ScheduleDriver>(e, this);
  schedule_->OnReceiverChanged = [this] { RefreshFromEngine(); };
  schedule_->WhenIdle = [this](std::function<void()> action) { controller_->WhenIdle(std::move(action)); };
  schedule_->OnNotice = [this](const QString& notice) {
    scheduleNotice_ = notice;
    ShowCaptureNotices();
  };
  const std::string settingsFile = controller_->SettingsFilePath();
  schedule_->Restore(stored, settingsFile.empty() ? std::string() : std::filesystem::path(settingsFile).parent_path().string());
  controller_->CompleteSettings = [this](StoredSettings& values) { schedule_->Store(values); };
  controller_->AfterPass = [this] {
    RefreshFromEngine();
    schedule_->AfterPass();
  };

  ConnectControls(options);
  RefreshFromEngine();

  // The window paints before the device opens, which can take a moment.
  QCoreApplication::processEvents();
  controller_->OpenCaptureDevice();
}

void TForm1::PlaceOnScreen(int storedX, int storedY) {
  std::vector<ScreenRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->geometry();
    screens.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  ScreenRect primaryArea;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    const QRect r = primary->availableGeometry();
    primaryArea = {r.x(), r.y(), r.width(), r.height()};
  }
  const WindowPoint at = PlaceMainWindow({storedX, storedY}, width(), height(), screens, primaryArea);
  move(at.X, at.Y);
}

TForm1::~TForm1() {
  // The device first, so that no buffer is processed once the views are gone.
  controller_->CloseCaptureDevice();
  image1_->SetBitmap(nullptr);
  image3_->SetBitmap(nullptr);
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

  auto* groupBox2 = new QGroupBox(tr("受信操作"), this);
  groupBox2->setObjectName(QStringLiteral("GroupBox2"));
  groupBox2->setGeometry(775, 122, 105, 193);
  QPushButton* button2 = MakeToggle(groupBox2, "Button2", QRect(8, 24, 89, 33), tr("掃　　 引"));
  QFont sweepFont = WindowFont(15);
  sweepFont.setBold(true);
  button2->setFont(sweepFont);
  QPalette red = button2->palette();
  red.setColor(QPalette::ButtonText, Qt::red);
  button2->setPalette(red);
  QPushButton* button3 = MakeToggle(groupBox2, "Button3", QRect(8, 64, 89, 33), tr("自動制御"));
  QPushButton* speedButton3 =
      MakeToggle(groupBox2, "SpeedButton3", QRect(8, 104, 89, 33), tr("自動保存"));
  QPushButton* speedButton1 =
      MakeToggle(groupBox2, "SpeedButton1", QRect(8, 144, 89, 33), tr("同　　　期"));

  auto* groupBox1 = new QGroupBox(tr("パラメータ"), this);
  groupBox1->setObjectName(QStringLiteral("GroupBox1"));
  groupBox1->setGeometry(775, 321, 105, 129);
  MakeLabel(groupBox1, "Label3", QPoint(11, 16), tr("回転速度"));
  comboBox5_ = new QComboBox(groupBox1);
  comboBox5_->setObjectName(QStringLiteral("ComboBox5"));
  comboBox5_->addItems({QStringLiteral("120 rpm"), QStringLiteral("60 rpm")});
  comboBox5_->setGeometry(24, 30, 73, 20);
  MakeLabel(groupBox1, "Label1", QPoint(11, 53), tr("同期信号長"));
  comboBox4_ = new QComboBox(groupBox1);
  comboBox4_->setObjectName(QStringLiteral("ComboBox4"));
  for (int ms : {8, 10, 15, 20, 25, 30, 35, 40, 45, 50}) comboBox4_->addItem(QStringLiteral("%1 msec").arg(ms));
  comboBox4_->setGeometry(24, 68, 73, 20);
  // The boxes are narrow: less inner margin keeps "120 rpm" whole.
  for (QComboBox* box : {comboBox5_, comboBox4_}) box->setStyleSheet(QStringLiteral("QComboBox { padding-left: 3px; }"));
  QPushButton* speedButton2 = MakeButton(groupBox1, "SpeedButton2", QRect(8, 94, 25, 25), QString());
  speedButton2->setIcon(MicrophoneIcon());
  speedButton2->setIconSize(QSize(16, 16));
  QPushButton* button9 = MakeButton(groupBox1, "Button9", QRect(39, 94, 60, 25), tr("詳細設定"));
  // The schedule window's button sits in the title row, right of the title.
  scheduleButton_ = MakeButton(groupBox1, "ScheduleButton", QRect(80, 0, 19, 17), QString());
  scheduleButton_->setIcon(ClockIcon());
  scheduleButton_->setIconSize(QSize(14, 14));
  scheduleButton_->setToolTip(tr("スケジュール"));
  scheduleButton_->setFocusPolicy(Qt::NoFocus);
  // Speed buttons never take the keyboard focus.
  for (QPushButton* b : {speedButton1, speedButton2, speedButton3}) b->setFocusPolicy(Qt::NoFocus);

  auto* panel1 = new QFrame(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1->setGeometry(776, 456, 105, 57);
  MakeLabel(panel1, "Label2", QPoint(16, 6), tr("同期検出"));
  MakeLabel(panel1, "Label4", QPoint(16, 22), tr("同期補足"));
  MakeLabel(panel1, "Label15", QPoint(16, 38), tr("制御信号"));
  panel2_ = MakePanel(panel1, "Panel2", QRect(72, 8, 17, 9));
  panel3_ = MakePanel(panel1, "Panel3", QRect(72, 24, 17, 9));
  panel8_ = MakePanel(panel1, "Panel8", QRect(72, 40, 17, 9));
  for (QFrame* lamp : {panel2_, panel3_, panel8_}) {
    lamp->setAutoFillBackground(true);
    QPalette black = lamp->palette();
    black.setColor(QPalette::Window, Qt::black);
    lamp->setPalette(black);
  }

  QPushButton* button4 = MakeButton(this, "Button4", QRect(8, 520, 90, 25), tr("データ読込"));
  QPushButton* button5 = MakeButton(this, "Button5", QRect(104, 520, 90, 25), tr("データ保存"));
  QPushButton* button6 = MakeButton(this, "Button6", QRect(200, 520, 90, 25), tr("画像保存"));
  QPushButton* button7 = MakeButton(this, "Button7", QRect(296, 520, 90, 25), tr("印刷"));
  QPushButton* button1 = MakeButton(this, "Button1", QRect(392, 520, 90, 25), tr("画面消去"));
  // Its caption is the engine's, shown from the first refresh.
  button8_ = MakeButton(this, "Button8", QRect(488, 520, 90, 25), QString());
  QPushButton* button11 = MakeButton(this, "Button11", QRect(584, 520, 90, 25), tr("XY反転"));
  QPushButton* button10 = MakeButton(this, "Button10", QRect(680, 520, 90, 25), tr("色処理"));
  bitBtn1_ = MakeButton(this, "BitBtn1", QRect(776, 520, 105, 25), tr("終　　　　了"));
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

void TForm1::ConnectControls(const MainWindowOptions& options) {
  ReceiveControls* controls = &Engine().Controls;
  auto button = [this](Button b) { return buttons_[static_cast<int>(b)]; };
  auto onToggle = [&](Button b) {
    connect(button(b), &QAbstractButton::clicked, this,
            [this, b, controls](bool down) { Handle([&] { controls->Press(b, down); }); });
  };
  auto onClick = [&](Button b, std::function<void()> handler) {
    connect(button(b), &QAbstractButton::clicked, this, [this, handler] { Handle(handler); });
  };
  onToggle(Button::Button2);
  onToggle(Button::Button3);
  onToggle(Button::SpeedButton1);
  // Auto save is armed only through its settings dialog.
  connect(button(Button::SpeedButton3), &QAbstractButton::clicked, this, [this, controls](bool down) {
    Handle([&] {
      // The dialog let capture passes run: automatic control may have ended
      // meanwhile and taken the button's use with it.
      const bool accepted = down && AskAutoSaveSettings() && (*controls)[Button::SpeedButton3].Enabled;
      controls->Press(Button::SpeedButton3, down, accepted);
    });
  });
  onClick(Button::Button1, [controls] { controls->Button1Click(); });
  ViewControls* views = &Engine().Views;
  onClick(Button::Button8, [views] { views->Button8Click(); });
  onClick(Button::Button10, [views] { views->Button10Click(); });
  onClick(Button::Button11, [views] { views->Button11Click(); });
  // Releases reach the view controller even during an operation: it brings
  // the progress window back then.
  ConnectDisplayMouse(*image1_, *views, [this] { RefreshFromEngine(); });
  form5_ = new TForm5(views->Colour, this, image1_);
  views->ShowColourDialog = [this] { form5_->exec(); };
  ReceptionEngine& e = Engine();
  ChooserSeam* chooser = options.ChooserOverride;
  if (chooser == nullptr) {
    form3_ = new TForm3(e.AutoSave.WorkFolder, *messages_, this, image1_);
    chooser = form3_;
  }
  e.Storage.ChooseFile = ChooseThrough(*chooser);
  printer_ = options.PrinterOverride;
  if (printer_ == nullptr) {
    qtPrinter_ = std::make_unique<QtPrinter>(this, *messages_);
    printer_ = qtPrinter_.get();
  }
  e.Storage.PrinterSeam = printer_;
  form6_ = new TForm6(e.Storage.ExportFields, this, image1_);
  e.Storage.ChooseExport = [this](bool upright) { return form6_->Choose(upright); };
  e.Storage.PutOnClipboard = PutPictureOnClipboard;
  StorageControls* storage = &Engine().Storage;
  onClick(Button::Button6, [storage] { storage->Button6Click(); });
  onClick(Button::Button7, [storage] { storage->Button7Click(); });
  onClick(Button::Button4, [storage] { storage->Button4Click(); });
  onClick(Button::Button5, [storage] { storage->Button5Click(); });
  onClick(Button::Button9, [this] { OpenDetailSettings(); });
  onClick(Button::SpeedButton2, [this] { OpenDeviceDialog(); });
  onClick(Button::BitBtn1, [this] { close(); });
  connect(scheduleButton_, &QPushButton::clicked, this, [this] { schedule_->ShowWindow(); });
  connect(comboBox5_, &QComboBox::currentIndexChanged, this,
          [this, controls](int index) { Handle([&] { controls->ComboBox5Change(index); }); });
  connect(comboBox4_, &QComboBox::currentIndexChanged, this,
          [this, controls](int index) { Handle([&] { controls->ComboBox4Change(index); }); });
  image3_->MouseUp = [this](QMouseEvent* event) {
    Handle([this, event] { Engine().Spectrum.MouseUp(event->button() == Qt::LeftButton); });
  };
}

void TForm1::SetProgressWindow(TForm2* progress) {
  if (progress) progress->BeforeEvents = [this] { RefreshFromEngine(); };
  Engine().Window.Set(progress, messages_, &qtTextPainter_);
}

void TForm1::Handle(const std::function<void()>& handler) {
  ReceptionEngine& e = Engine();
  if (e.State.Busy) {
    e.Window.ProgressSeam->BringBack();
  } else {
    handler();
  }
  RefreshFromEngine();
}

// ---- activation and closing ------------------------------------------------------
void TForm1::FormActivate() {
  ReceiverState& s = Engine().State;
  if (s.FirstActivationDone) return;
  s.FirstActivationDone = 1;
  if (!s.StartupErrorPending) {
    // Loaded after this activation has finished, so that the progress window
    // and any message appear over a shown main window.
    if (!dataFilePath_.empty()) {
      QTimer::singleShot(0, this, [this, path = std::move(dataFilePath_)] {
        Handle([this, &path] { Engine().Storage.LoadFile(path); });
      });
      dataFilePath_.clear();
    }
    return;
  }
  messages_->Beep();
  messages_->Error(s.StartupErrorText);
  closedForStartupError_ = true;
  close();
}

void TForm1::ShowCaptureNotices() {
  QString title = QStringLiteral("Tarnwell");
  for (const QString& notice : {captureLostNotice_, inputNotice_, lostAudioNotice_, waitingPicturesNotice_, scheduleNotice_})
    if (!notice.isEmpty()) title += QStringLiteral(" - ") + notice;
  setWindowTitle(title);
}

void TForm1::EndOnSignal() {
  // A signal that arrives during an operation waits for its end (and for the
  // capture passes that waited with it), so that the picture is whole.
  controller_->WhenIdle([this] {
    controller_->SaveUnfinishedPicture();
    RefreshFromEngine();
    close();
  });
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Some platforms (no window manager, offscreen) never activate the window:
  // the first showing stands in for the first activation then.
  if (!Engine().State.FirstActivationDone) QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The window's close box during an operation: the window closes once it
  // has ended.
  if (Engine().Controls.Busy()) {
    event->ignore();
    controller_->WhenIdle([this] { close(); });
    return;
  }
  QWidget::closeEvent(event);
  // Closing ends the program: the device is closed, then the settings are
  // written while the event loop still runs to show a message about them.
  controller_->CloseCaptureDevice();
  controller_->LastTryForWaitingPictures();
  controller_->SaveSettings(x(), y());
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
  const ReceptionEngine& e = Engine();
  for (int i = 0; i < static_cast<int>(Button::Count); ++i) {
    QAbstractButton* button = buttons_[static_cast<std::size_t>(i)];
    if (button == nullptr) continue;
    const ButtonState& state = e.Controls[static_cast<Button>(i)];
    const QSignalBlocker block(button);
    if (button->isCheckable() && button->isChecked() != state.Down) button->setChecked(state.Down);
    if (button->isEnabled() != state.Enabled) button->setEnabled(state.Enabled);
  }
  if (const std::string caption = e.Controls.Button8Caption(); caption != shownButton8Caption_) {
    shownButton8Caption_ = caption;
    button8_->setText(QString::fromStdString(shownButton8Caption_));
  }
  for (auto [box, index] : {std::pair{comboBox5_, e.Settings.RpmIndex}, std::pair{comboBox4_, e.Settings.SyncLengthIndex}}) {
    const int shown = std::clamp(index, 0, box->count() - 1);
    if (box->currentIndex() == shown) continue;
    const QSignalBlocker block(box);
    box->setCurrentIndex(shown);
  }
  if (const std::size_t waiting = e.Saver.Waiting(); waiting != shownWaitingPictures_) {
    shownWaitingPictures_ = waiting;
    waitingPicturesNotice_ =
        waiting > 0 ? tr("自動保存できません・%1 枚保留中").arg(static_cast<qulonglong>(waiting)) : QString();
    ShowCaptureNotices();
  }
  ShowLamp(panel2_, e.State.Panel2, shownPanel2_);
  ShowLamp(panel3_, e.State.Panel3, shownPanel3_);
  ShowLamp(panel8_, e.State.Panel8, shownPanel8_);
  // The robust mode's measured clock offset, on the capture lamp's tip so the
  // layout stays as it is.
  const bool measured = e.Settings.RobustReception && e.Robust.ClockMeasured();
  const double ppm = measured ? std::round(e.Robust.Lines.ClockOffsetPpm() * 10) / 10 : 0.0;
  if (measured != shownClockMeasured_ || ppm != shownClockPpm_) {
    shownClockMeasured_ = measured;
    shownClockPpm_ = ppm;
    panel3_->setToolTip(measured ? tr("クロック偏差 %1 ppm").arg(ppm, 0, 'f', 1) : QString());
  }
}

void TForm1::ShowLamp(QFrame* lamp, Lamp colour, Lamp& shown) {
  if (colour == shown) return;
  shown = colour;
  QPalette palette = lamp->palette();
  palette.setColor(QPalette::Window, ToQColor(LampRgb(colour)));
  lamp->setPalette(palette);
}

// ---- dialogs ------------------------------------------------------------------------

// Will show the auto-save settings dialog (TForm8) modally and return
// whether it was accepted; until it exists, arming is always cancelled.
bool TForm1::AskAutoSaveSettings() {
  if (autoSaveDialogOverride_) return autoSaveDialogOverride_();
  ReceptionEngine& e = Engine();
  if (!form8_) form8_ = new TForm8(e.AutoSave, e.Settings.RestartSweepAtEnd, this, image1_);
  return form8_->Run();
}

void TForm1::OpenDetailSettings() {
  if (!detailDialog_) detailDialog_ = new TForm4(Engine().Settings, this, image1_);
  detailDialog_->exec();
}

void TForm1::OpenDeviceDialog() {
  if (!deviceDialog_) {
    InputDeviceHooks hooks;
    hooks.Sources = [] {
      std::vector<SoundSource> sources;
      std::string error;
      ListSoundServerSources(sources, error);
      return sources;
    };
    hooks.CurrentInput = [this] { return controller_->CurrentInput(); };
    hooks.ChooseInput = [this](const InputChoice& choice) { controller_->ChooseInput(choice); };
    hooks.CloseDevice = [this] { controller_->CloseCaptureDevice(); };
    hooks.OpenDevice = [this] {
      controller_->OpenCaptureDevice();
      return controller_->CaptureOpen();
    };
    hooks.OpenError = [this] { return controller_->OpenError(); };
    // The capture is not closed under a pass or an operation.
    hooks.WhenIdle = [this](std::function<void()> action) { controller_->WhenIdle(std::move(action)); };
    hooks.MessagesSeam = messagesOverride_;
    deviceDialog_ = new TForm9(Engine().Settings, std::move(hooks), this);
  }
  deviceDialog_->exec();
}

}  // namespace tarnwell

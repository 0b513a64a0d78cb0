// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DetailSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>

#include "TarnwellVersion.h"
#include "reception/ReceiverState.h"
#include "settings/UpDown.h"

namespace tarnwell {
namespace {

// Builds a fixed-size tool window for the reception settings and edits them in place. The
// constructor creates and connects the controls, so they exist before showEvent calls FormShow,
// which copies the settings into them and centres the window. After that a user action runs one
// slot, which writes its field straight into the shared ReceptionSettings and, for the up-down
// rows, redraws the number from that field. There is no OK or Cancel step: a change holds from the
// click on, and closing the window does not undo it.
constexpr int kRowTop[6] = {18, 46, 66, 86, 106, 126};  // tops of the six rows in the group box

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  label->setAlignment(align);
  return label;
}

// A label used as a read-only number field. It covers x 120 to 160, and the up-down placed at 160
// overlaps it by one pixel, so the two look joined.
QLabel* MakePanel(QWidget* parent, const char* name, int top) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(name);
  panel->setGeometry(120, top, 41, 17);
  panel->setAlignment(Qt::AlignCenter);
  // Without this the label would let its parent's background through and the Window colour set
  // below would not show.
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  // Set together with the background, so that a dark system theme cannot put light text on the
  // fixed gray.
  pal.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(pal);
  return panel;
}

// Sets only the place and the range. The position comes later from FormShow, and the caller
// connects the Click signal.
UpDown* MakeUpDown(QWidget* parent, const char* name, int top, int minimum, int maximum) {
  auto* upDown = new UpDown(parent);
  upDown->setObjectName(name);
  upDown->move(160, top);
  upDown->SetRange(minimum, maximum);
  return upDown;
}

}  // namespace

// Keeps a reference to `settings`, which therefore has to outlive the dialog. `displayImage` only
// serves to centre the window and may be null.
TForm4::TForm4(ReceptionSettings& settings, QWidget* parent, QWidget* displayImage)
    : QDialog(parent, Qt::Tool), settings_(settings), displayImage_(displayImage) {
  setWindowTitle(tr("詳細設定"));
  // One row more than the two groups: the robust reception switch.
  setFixedSize(320, 180);
  BuildSyncGroup();
  BuildInfoGroup();
  CheckBox1 = new QCheckBox(tr("ロバスト受信（同期自動・傾き補正）"), this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(16, 157, 297, 19);
  // `clicked` is sent for user actions only, whereas `toggled` would also fire when FormShow calls
  // setChecked.
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
}

void TForm4::BuildSyncGroup() {
  auto* group = new QGroupBox(tr("同期処理"), this);
  group->setObjectName("GroupBox1");
  group->setGeometry(8, 8, 193, 145);

  // The order has to match the rows of kRowTop and the controls placed on them below. The numbers
  // in the control names do not follow it: from the second row down they run 1, 4, 5, 2, 3.
  const QString labels[6] = {tr("同期信号検出判定"), tr("補足固定・解除値"), tr("完全補足解除値"),
                             tr("同期補足範囲"),     tr("同期信号閾値"),     tr("制御信号検出時間")};
  for (int row = 0; row < 6; ++row) {
    // The combo box in the first row is 21 high and the label 17; two pixels down centres the
    // label on it.
    const int top = kRowTop[row] + (row == 0 ? 2 : 0);
    MakeLabel(group, labels[row], QRect(8, top, 110, 17), Qt::AlignLeft | Qt::AlignVCenter);
  }

  ComboBox1 = new QComboBox(group);
  ComboBox1->setObjectName("ComboBox1");
  // The position in this list is the stored value: ComboBox1Change turns entries 0, 1, 2 into 10,
  // 30, 50. Reordering or inserting entries changes what a choice means.
  ComboBox1->addItems({tr("厳しい"), tr("通常"), tr("優しい")});
  // Wider than the other fields: the arrow takes more room here than the
  // captions were drawn for.
  ComboBox1->setGeometry(118, kRowTop[0], 72, 21);
  // Only a choice by the user changes the field: a value that no entry
  // produces (a hand-edited 20) stays until then.
  connect(ComboBox1, &QComboBox::activated, this, &TForm4::ComboBox1Change);

  Panel1 = MakePanel(group, "Panel1", kRowTop[1]);
  UpDown1 = MakeUpDown(group, "UpDown1", kRowTop[1], kLockCountRange.Min, kLockCountRange.Max);
  Panel4 = MakePanel(group, "Panel4", kRowTop[2]);
  UpDown4 = MakeUpDown(group, "UpDown4", kRowTop[2], kFullLockReleaseCountRange.Min, kFullLockReleaseCountRange.Max);
  Panel5 = MakePanel(group, "Panel5", kRowTop[3]);
  // This row counts in tens, so its range is divided by 10 here, and UpDown5Click multiplies the
  // position by 10 again.
  UpDown5 = MakeUpDown(group, "UpDown5", kRowTop[3], kSyncCaptureRangeRange.Min / 10, kSyncCaptureRangeRange.Max / 10);
  Panel2 = MakePanel(group, "Panel2", kRowTop[4]);
  UpDown2 = MakeUpDown(group, "UpDown2", kRowTop[4], kSyncLevelThresholdRange.Min, kSyncLevelThresholdRange.Max);
  Panel3 = MakePanel(group, "Panel3", kRowTop[5]);
  UpDown3 = MakeUpDown(group, "UpDown3", kRowTop[5], kToneDetectTimeRange.Min, kToneDetectTimeRange.Max);
  // The slots take no value from the signal; each reads the Position of its own control.
  connect(UpDown1, &UpDown::Click, this, &TForm4::UpDown1Click);
  connect(UpDown4, &UpDown::Click, this, &TForm4::UpDown4Click);
  connect(UpDown5, &UpDown::Click, this, &TForm4::UpDown5Click);
  connect(UpDown2, &UpDown::Click, this, &TForm4::UpDown2Click);
  connect(UpDown3, &UpDown::Click, this, &TForm4::UpDown3Click);
}

void TForm4::BuildInfoGroup() {
  auto* group = new QGroupBox(tr("ソフト情報"), this);
  group->setObjectName("GroupBox2");
  group->setGeometry(208, 8, 105, 145);

  auto* icon = new QLabel(group);
  icon->setObjectName("Image1");
  icon->setGeometry(36, 22, 33, 33);
  QIcon appIcon = QApplication::windowIcon();
  // An application without a window icon gets the style's computer icon, so the space is not left
  // empty.
  if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
  icon->setPixmap(appIcon.pixmap(32, 32));
  icon->setAlignment(Qt::AlignCenter);

  // The pieces are joined at compile time, so TARNWELL_VERSION has to be a string literal.
  QLabel* name = MakeLabel(group, QStringLiteral("Tarnwell v" TARNWELL_VERSION), QRect(0, 62, 105, 17), Qt::AlignCenter);
  name->setObjectName("Label7");
  QFont bold = name->font();
  bold.setBold(true);
  bold.setUnderline(true);
  name->setFont(bold);
  // This text and the date below are fixed; they do not follow TARNWELL_VERSION.
  MakeLabel(group, QStringLiteral("Build000"), QRect(2, 82, 101, 17), Qt::AlignCenter)->setObjectName("Label8");
  MakeLabel(group, QStringLiteral("2009/7/8"), QRect(2, 120, 101, 17), Qt::AlignCenter)->setObjectName("Label9");
}

// Refills the controls at each show, so settings changed elsewhere while the window was hidden
// appear when it opens again. The window is also centred afresh, which gives up a place the user
// had dragged it to.
void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Copies the settings into the controls and writes none back. The numbers shown come from the
// fields themselves and not from the up-down positions.
void TForm4::FormShow() {
  Panel4->setText(QString::number(settings_.FullLockReleaseCount));
  UpDown4->SetPosition(settings_.FullLockReleaseCount);
  Panel1->setText(QString::number(settings_.LockCount));
  UpDown1->SetPosition(settings_.LockCount);
  // 10, 30, 50 are entries 0, 1, 2; anything else shows the nearest lower one
  // (or none) while the field keeps its value.
  const int entry = (settings_.SyncDetectLimit - 10) / 20;
  ComboBox1->setCurrentIndex(entry >= 0 && entry < ComboBox1->count() ? entry : -1);
  // A value between the tens loses its last digit here only: 25 sets position 2, while the panel
  // still shows ±25 and the field stays 25 until the next click.
  UpDown5->SetPosition(settings_.SyncCaptureRange / 10);
  Panel5->setText(QStringLiteral("±") + QString::number(settings_.SyncCaptureRange));
  UpDown2->SetPosition(settings_.SyncLevelThreshold);
  UpDown3->SetPosition(settings_.ToneDetectTime);
  Panel2->setText(QString::number(settings_.SyncLevelThreshold));
  Panel3->setText(QString::number(settings_.ToneDetectTime));
  CheckBox1->setChecked(settings_.RobustReception);

  // Centres on the picture when there is one, else on the parent; with neither, the position is
  // left to the system.
  QWidget* anchor = displayImage_ != nullptr ? displayImage_ : parentWidget();
  if (anchor != nullptr) {
    const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
    // Half the anchor's size forward, half the dialog's size back: an anchor at x 100 and 800 wide
    // puts the 320 wide dialog at 100 + 400 - 160 = 340.
    move(origin.x() + anchor->width() / 2 - width() / 2, origin.y() + anchor->height() / 2 - height() / 2);
  }
}

void TForm4::ComboBox1Change(int index) {
  // An index of -1 means no entry and would store -10.
  if (index < 0) return;
  // Undoes the division in FormShow: entry 1 gives 30, which FormShow maps back to entry 1. The
  // two formulas have to change together.
  settings_.SyncDetectLimit = index * 20 + 10;
}

// Stores first and then draws the text from the stored field, so the panel shows what the settings
// hold. The other up-down slots work the same way.
void TForm4::UpDown1Click() {
  settings_.LockCount = UpDown1->Position();
  Panel1->setText(QString::number(settings_.LockCount));
}

void TForm4::UpDown4Click() {
  settings_.FullLockReleaseCount = UpDown4->Position();
  Panel4->setText(QString::number(settings_.FullLockReleaseCount));
}

void TForm4::UpDown5Click() {
  // Back from tens to the stored unit: position 3 stores 30 and shows ±30. FormShow divides by the
  // same 10.
  settings_.SyncCaptureRange = UpDown5->Position() * 10;
  Panel5->setText(QStringLiteral("±") + QString::number(settings_.SyncCaptureRange));
}

void TForm4::UpDown2Click() {
  settings_.SyncLevelThreshold = UpDown2->Position();
  Panel2->setText(QString::number(settings_.SyncLevelThreshold));
}

void TForm4::CheckBox1Click() { settings_.RobustReception = CheckBox1->isChecked(); }

void TForm4::UpDown3Click() {
  settings_.ToneDetectTime = UpDown3->Position();
  Panel3->setText(QString::number(settings_.ToneDetectTime));
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ColourDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "windowing/BitmapView.h"
#include "views/ColourChoice.h"

namespace tarnwell {
namespace {

// Puts a fixed-size window over ColourChoice, which holds the state while the widgets mirror it.
// Each showing runs FormShow, which reloads the pending choice, sets the buttons from it and
// centres the window. A click passes its change to choice_ first and then redraws strip_, the
// bitmap Image1 was given by address. OK and cancel record their answer in choice_ before they
// close the dialog.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text, int top) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(name);
  radio->setGeometry(12, top, 110, 17);
  return radio;
}

}  // namespace

TForm5::TForm5(ColourChoice& choice, QWidget* parent, QWidget* displayImage)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), choice_(choice), displayImage_(displayImage) {
  setWindowTitle(tr("色処理の設定"));
  setFixedSize(280, 111);

  MakeLabel(this, "Label1", tr("サンプル"), QRect(8, 4, 60, 15));
  auto* panel1 = new QFrame(this);
  panel1->setObjectName("Panel1");
  panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1->setLineWidth(1);
  panel1->setGeometry(12, 22, 25, 81);
  Image1 = new BitmapView(panel1);
  Image1->setObjectName("Image1");
  // The panel's one-pixel frame takes 2 from each side length: 25 x 81 leaves 23 x 79, the initial
  // size of strip_.
  Image1->setGeometry(1, 1, 23, 79);
  Image1->SetBitmap(&strip_);
  MakeLabel(this, "Label2", tr("強"), QRect(42, 22, 16, 15));
  MakeLabel(this, "Label3", tr("弱"), QRect(42, 88, 16, 15));

  // Radio buttons sharing this parent exclude one another, so checking one in FormShow clears the
  // others.
  auto* group = new QGroupBox(tr("色処理の種類"), this);
  group->setObjectName("GroupBox1");
  group->setGeometry(64, 4, 121, 79);
  RadioButton1 = MakeRadio(group, "RadioButton1", tr("モノトーン"), 18);
  RadioButton2 = MakeRadio(group, "RadioButton2", tr("色温度"), 37);
  RadioButton3 = MakeRadio(group, "RadioButton3", tr("ブルーレイ"), 56);
  RadioButton2->setChecked(true);
  // The signal is clicked, not toggled: setChecked in FormShow does not emit it, so loading the
  // state never runs these handlers and writes nothing back.
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm5::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm5::RadioButton2Click);
  connect(RadioButton3, &QRadioButton::clicked, this, &TForm5::RadioButton3Click);

  CheckBox1 = new QCheckBox(tr("反転"), this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(76, 88, 97, 17);
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm5::CheckBox1Click);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName("Button1");
  ok->setGeometry(196, 12, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TForm5::Button1Click);
  auto* cancel = new QPushButton(tr("キャンセル"), this);
  cancel->setObjectName("Button2");
  cancel->setGeometry(196, 44, 75, 25);
  connect(cancel, &QPushButton::clicked, this, &TForm5::Button2Click);
}

void TForm5::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TForm5::FormShow() {
  // Only OK of this showing counts; the frame's close leaves it false.
  choice_.Accepted = false;
  // Must come before the widgets are set, since CheckedRadioButton and PendingInvert read the
  // pending values it loads.
  choice_.FormShow();
  switch (choice_.CheckedRadioButton()) {
    case 2: RadioButton2->setChecked(true); break;
    case 3: RadioButton3->setChecked(true); break;
    default: RadioButton1->setChecked(true); break;
  }
  CheckBox1->setChecked(choice_.PendingInvert);
  strip_.Resize(Image1->width(), Image1->height());
  DrawStrip();

  QWidget* anchor = displayImage_ != nullptr ? displayImage_ : parentWidget();
  if (anchor != nullptr) {
    // Global coordinates are needed because move places a top-level window on the screen, while
    // the anchor may be a child widget. With no anchor the position is left alone.
    const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
    // Centre minus half the dialog: an anchor 760 wide at x = 100 gives 100 + 380 - 140 = 340.
    move(origin.x() + anchor->width() / 2 - width() / 2, origin.y() + anchor->height() / 2 - height() / 2);
  }
}

void TForm5::DrawStrip() {
  choice_.DrawStrip(strip_);
  Image1->update();
}

void TForm5::RadioButton1Click() {
  choice_.RadioButton1Click();
  DrawStrip();
}

void TForm5::RadioButton2Click() {
  choice_.RadioButton2Click();
  DrawStrip();
}

void TForm5::RadioButton3Click() {
  choice_.RadioButton3Click();
  DrawStrip();
}

void TForm5::CheckBox1Click() {
  choice_.CheckBox1Click(CheckBox1->isChecked());
  DrawStrip();
}

void TForm5::Button1Click() {
  // Settings and Accepted are written before accept ends the modal run, so code resuming after it
  // finds the answer in place.
  choice_.Button1Click();
  accept();
}

void TForm5::Button2Click() {
  choice_.Button2Click();
  reject();
}

}  // namespace tarnwell

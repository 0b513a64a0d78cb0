// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ExportDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarnwell {

namespace {

// Builds the export dialog and ties its widgets to an ExportDialogState. Clicks change only that
// state; OK passes the caller's ExportChoice to it for writing, and Cancel does not. Choose runs
// one round: it prepares the orientation, blocks in the modal loop and then reads the accepted
// flag from the state. The window is centred each time it is shown. A separate helper puts a
// finished bitmap on the clipboard.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

// The reference to `fields` is kept for Button1Click, so the caller's object must outlive the
// dialog. The child widgets belong to their Qt parents and need no delete here.
TForm6::TForm6(ExportChoice& fields, QWidget* parent, QWidget* displayImage)
    : QDialog(parent), fields_(fields), state_(fields), displayImage_(displayImage) {
  setWindowTitle(tr("ビットマップ種類選択"));

  GroupBox1 = new QGroupBox(tr("画像方向"), this);
  GroupBox1->setObjectName("GroupBox1");
  RadioButton1 = MakeRadio(GroupBox1, "RadioButton1", tr("横"));
  RadioButton2 = MakeRadio(GroupBox1, "RadioButton2", tr("縦"));
  auto* orientation = new QVBoxLayout(GroupBox1);
  orientation->addWidget(RadioButton1);
  orientation->addWidget(RadioButton2);

  // Radio buttons exclude each other only among siblings of one parent. Two group boxes therefore
  // let one orientation and one size be checked at the same time.
  GroupBox2 = new QGroupBox(tr("画像種類"), this);
  GroupBox2->setObjectName("GroupBox2");
  RadioButton3 = MakeRadio(GroupBox2, "RadioButton3", tr("現在の表示画像"));
  RadioButton4 = MakeRadio(GroupBox2, "RadioButton4", QStringLiteral("760x500 Pixel"));
  RadioButton5 = MakeRadio(GroupBox2, "RadioButton5", QStringLiteral("1140x750 Pixel"));
  RadioButton6 = MakeRadio(GroupBox2, "RadioButton6", QStringLiteral("2280x1500 Pixel"));
  auto* kinds = new QGridLayout(GroupBox2);
  kinds->addWidget(RadioButton3, 0, 0);
  kinds->addWidget(RadioButton4, 1, 0);
  kinds->addWidget(RadioButton5, 0, 1);
  kinds->addWidget(RadioButton6, 1, 1);

  CheckBox1 = new QCheckBox(tr("クリップボードへ出力"), this);
  CheckBox1->setObjectName("CheckBox1");
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName("Button1");
  // Makes Enter press OK unless another auto-default button has the focus.
  Button1->setDefault(true);
  Button2 = new QPushButton(tr("キャンセル"), this);
  Button2->setObjectName("Button2");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setSpacing(4);
  grid->addWidget(GroupBox1, 0, 0);
  grid->addWidget(GroupBox2, 0, 1);
  grid->addWidget(CheckBox1, 1, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 2, 1);
  // A fixed dialog; as small as its texts allow in the platform's font.
  setFixedSize(sizeHint().expandedTo(QSize(290, 103)));

  // Connected to clicked, which setChecked does not emit. FormCreate and Prepare can therefore set
  // the buttons without running these handlers and changing the state.
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm6::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm6::RadioButton2Click);
  // The numbers 0 to 3 must follow the order of the sizes array in FormCreate, or a stored size
  // would check a different button from the one clicked.
  connect(RadioButton3, &QRadioButton::clicked, this, [this] { SizeClick(0); });
  connect(RadioButton4, &QRadioButton::clicked, this, [this] { SizeClick(1); });
  connect(RadioButton5, &QRadioButton::clicked, this, [this] { SizeClick(2); });
  connect(RadioButton6, &QRadioButton::clicked, this, [this] { SizeClick(3); });
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm6::CheckBox1Click);
  connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
  FormCreate();
}

void TForm6::FormCreate() {
  const ExportChoice& c = state_.Pending;
  (c.ExportVertical ? RadioButton2 : RadioButton1)->setChecked(true);
  QRadioButton* sizes[] = {RadioButton3, RadioButton4, RadioButton5, RadioButton6};
  // An ExportSize outside 0 to 3 would index past the array, so the first button is checked
  // instead.
  sizes[c.ExportSize >= 0 && c.ExportSize <= 3 ? c.ExportSize : 0]->setChecked(true);
  CheckBox1->setChecked(c.ExportToClipboard);
  ShowOrientationGroup();
}

void TForm6::ShowOrientationGroup() {
  // Whether orientation can be chosen depends on the state, so this runs again after each size
  // click as well as at creation.
  const bool enabled = state_.OrientationEnabled();
  GroupBox1->setEnabled(enabled);
  RadioButton1->setEnabled(enabled);
  RadioButton2->setEnabled(enabled);
}

void TForm6::Prepare(bool uprightView) {
  // The state is given the orientation directly, because checking the button on the next line
  // emits no clicked signal and would not reach it.
  state_.Open(uprightView);
  (uprightView ? RadioButton2 : RadioButton1)->setChecked(true);
}

bool TForm6::Choose(bool uprightView) {
  Prepare(uprightView);
  // Blocks until the dialog closes. Its return value is not used; the answer comes from the state.
  exec();
  return state_.Accepted;
}

void TForm6::RadioButton1Click() { state_.ChooseOrientation(false); }
void TForm6::RadioButton2Click() { state_.ChooseOrientation(true); }

void TForm6::SizeClick(std::int32_t size) {
  state_.ChooseSize(size);
  ShowOrientationGroup();
}

void TForm6::CheckBox1Click() { state_.ChooseClipboard(CheckBox1->isChecked()); }

void TForm6::Button1Click() {
  // The fields are written before accept() emits its signals, so a slot connected to them already
  // sees the new choices.
  state_.Accept(fields_);
  accept();
}

void TForm6::Button2Click() {
  state_.Cancel();
  reject();
}

void TForm6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QWidget* anchor = displayImage_ != nullptr ? displayImage_ : parentWidget();
  if (anchor != nullptr) {
    // move() on a top-level window takes screen coordinates, hence the mapping. With the anchor at
    // x 100 and 800 wide, a 290 wide dialog lands at 100 + 400 - 145 = 355. Without an anchor the
    // position is left alone.
    const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
    move(origin.x() + anchor->width() / 2 - width() / 2, origin.y() + anchor->height() / 2 - height() / 2);
  }
}

void PutPictureOnClipboard(const Bitmap24& bitmap) {
  // Bitmap24 rows are blue, green, red with four-byte padding: a BGR888
  // image over the same bytes, copied so the clipboard owns its own.
  const QImage view(bitmap.Data(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
  // The view only borrows the bitmap's bytes, so handing it over without copy() would leave the
  // clipboard reading memory that goes away with the bitmap.
  QGuiApplication::clipboard()->setImage(view.copy());
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AutoSaveDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "windowing/WindowFont.h"
#include "storage/FolderListWidgets.h"

namespace tarnwell {

// Lets the user choose folder, file kind, picture size and sweep restart for automatic saving, in
// a modal dialog of fixed layout. The constructor builds the widgets and connects them to
// settings_, which holds the choices; the widgets only show them and pass changes on. Run has
// settings_ opened and shown by Prepare, blocks until the dialog closes and then reads the answer
// from settings_. The two buttons therefore tell settings_ first and close the dialog second.
TForm8::TForm8(AutoSaveOptions& options, bool& restartSweepAtEnd, QWidget* parent, QWidget* displayImage)
    : QDialog(parent), settings_(options, restartSweepAtEnd), displayImage_(displayImage) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle(tr("自動保存の設定"));
  // The children are placed by coordinates without a layout, so the size must fit them: the
  // right-hand boxes end at 376 + 174 = 550, which leaves the same margin of 8 as on the left.
  setFixedSize(558, 167);
  // A dialog is a window of its own and does not take the main window's font.
  setFont(WindowFont());

  Label2 = new QLabel(tr("自動データ保存先フォルダ"), this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(8, 4, 193, 16);
  DriveComboBox1 = new DriveComboBox(this);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DriveComboBox1->setGeometry(8, 22, 193, 18);
  DirectoryListBox1 = new DirectoryListBox(this);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  DirectoryListBox1->setGeometry(8, 44, 193, 93);
  FilterComboBox1 = new FilterComboBox(this);
  FilterComboBox1->setObjectName("FilterComboBox1");
  FilterComboBox1->setGeometry(8, 141, 193, 20);
  FileListBox1 = new FileListBox(this);
  FileListBox1->setObjectName("FileListBox1");
  FileListBox1->setGeometry(207, 22, 161, 139);

  GroupBox1 = new QGroupBox(tr("画像保存時のサイズ"), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(376, 4, 174, 81);
  RadioButton1 = new QRadioButton(QStringLiteral("760x500 Pixel"), GroupBox1);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton1->setGeometry(10, 18, 150, 19);
  RadioButton2 = new QRadioButton(QStringLiteral("1140x750 Pixel"), GroupBox1);
  RadioButton2->setObjectName("RadioButton2");
  RadioButton2->setGeometry(10, 38, 150, 19);
  RadioButton3 = new QRadioButton(QStringLiteral("2280x1500 Pixel"), GroupBox1);
  RadioButton3->setObjectName("RadioButton3");
  RadioButton3->setGeometry(10, 58, 150, 19);
  // Set before the handlers are connected, so it does not reach settings_; ShowState puts the real
  // choice in.
  RadioButton1->setChecked(true);

  GroupBox2 = new QGroupBox(tr("掃引最大幅到達時の動作"), this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(376, 88, 174, 41);
  CheckBox1 = new QCheckBox(tr("掃引を再スタート"), GroupBox2);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(10, 17, 150, 19);

  Button3 = new QPushButton(QStringLiteral("OK"), this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(396, 136, 73, 25);
  Button3->setDefault(true);
  Button2 = new QPushButton(tr("キャンセル"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(477, 136, 73, 25);
  // Return keeps pressing Button3, even while Button2 has the focus.
  Button2->setAutoDefault(false);

  // Needs all four list widgets, so it comes after them.
  link_ = new FolderListLink(settings_.Lists(), DriveComboBox1, DirectoryListBox1, FileListBox1, FilterComboBox1, this);
  connect(link_, &FolderListLink::Changed, this, &TForm8::FilterComboBox1Change);
  // The file list only shows what is there; a click highlights, nothing more.
  connect(FileListBox1, &FileListBox::FileClicked, this, [this](int row) { settings_.Lists().SelectFile(row); });
  const std::pair<QRadioButton*, int> sizes[] = {{RadioButton1, 1}, {RadioButton2, 2}, {RadioButton3, 3}};
  for (const auto& [button, size] : sizes) {
    connect(button, &QRadioButton::toggled, this, [this, size](bool on) {
      // A change from size 1 to 3 sends two signals, one for the button going off and one for the
      // button going on; only the second counts.
      if (on) settings_.SetSize(size);
    });
  }
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { settings_.SetRestart(on); });
  connect(Button3, &QPushButton::clicked, this, &TForm8::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
}

bool TForm8::Run() {
  Prepare();
  exec();
  // Read only after exec has returned, when the dialog is closed; exec's own result is not used.
  return settings_.AutoSaveAccepted == 1;
}

void TForm8::Prepare() {
  // Must come first, since ShowState reads what settings_ holds.
  settings_.Open();
  ShowState();
}

void TForm8::ShowState() {
  link_->Show();
  QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3};
  // Sizes 1 to 3 map to indexes 0 to 2; any other value would read outside the array. If the
  // button changes, its handler hands the same size back to settings_.
  buttons[settings_.Size() - 1]->setChecked(true);
  CheckBox1->setChecked(settings_.Restart());
  // Called directly, so the size group is right even if showing the lists reported no change.
  FilterComboBox1Change();
}

// Disabling the group greys its buttons but keeps the one that is checked.
void TForm8::FilterComboBox1Change() { GroupBox1->setEnabled(settings_.SizeGroupEnabled()); }

void TForm8::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceOverPicture();
}

// Centres the dialog on the picture, or on the parent when there is none; with neither it stays
// where it is. An anchor at x 100 and 760 wide gives 100 + 380 - 279 = 201.
void TForm8::PlaceOverPicture() {
  QWidget* anchor = displayImage_ != nullptr ? displayImage_ : parentWidget();
  if (anchor == nullptr) return;
  const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
  move(origin.x() + anchor->width() / 2 - width() / 2, origin.y() + anchor->height() / 2 - height() / 2);
}

void TForm8::Button3Click() {
  // Before accept(), which ends exec and lets Run read the answer.
  settings_.Accept();
  accept();
}

void TForm8::Button2Click() {
  settings_.Cancel();
  reject();
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FileChooserDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "windowing/WindowFont.h"
#include "storage/FolderListWidgets.h"

namespace tarnwell {

// Puts a window on the FileChooser rules: the operator's actions go to chooser_, and the name
// field and lists are then filled from its state. Run opens the request, blocks in the modal loop
// and copies the answer out; accept and reject only end that loop, because the result is read from
// ChooserAccepted. link_ handles drive, folder and filter choices by itself, while file clicks and
// the two buttons arrive at the slots here.
TForm3::TForm3(std::string& workFolder, Messages& messages, QWidget* parent, QWidget* displayImage)
    : QDialog(parent), chooser_(workFolder, messages), displayImage_(displayImage) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFixedSize(409, 224);
  // A dialog is a window of its own and does not take the main window's font.
  setFont(WindowFont());
  setWindowTitle(QString::fromStdString(chooser_.Caption()));

  DriveComboBox1 = new DriveComboBox(this);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DriveComboBox1->setGeometry(8, 8, 193, 18);
  DirectoryListBox1 = new DirectoryListBox(this);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  DirectoryListBox1->setGeometry(8, 32, 193, 129);
  FileListBox1 = new FileListBox(this);
  FileListBox1->setObjectName("FileListBox1");
  FileListBox1->setGeometry(207, 8, 193, 177);
  FilterComboBox1 = new FilterComboBox(this);
  FilterComboBox1->setObjectName("FilterComboBox1");
  FilterComboBox1->setGeometry(8, 168, 193, 20);

  Label1 = new QLabel(tr("ファイル名"), this);
  Label1->setObjectName("Label1");
  Label1->move(8, 198);
  Label1->adjustSize();
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(64, 195, 177, 20);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(247, 191, 73, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(tr("キャンセル"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(328, 191, 73, 25);
  Button2->setAutoDefault(false);
  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Button2);

  // Built after the four lists because its constructor connects to their signals. It works on the
  // list state inside chooser_, not on a copy.
  link_ = new FolderListLink(chooser_.Lists(), DriveComboBox1, DirectoryListBox1, FileListBox1, FilterComboBox1, this);
  connect(FileListBox1, &FileListBox::FileClicked, this, &TForm3::FileListBox1Click);
  connect(FileListBox1, &FileListBox::FileDoubleClicked, this, &TForm3::FileListBox1DblClick);
  // textEdited fires for typing but not for setText, so the slots can rewrite the field without
  // coming back here.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) { chooser_.SetName(text.toStdString()); });
  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

bool TForm3::Run(FileChooserRequest& request) {
  Prepare(request);
  exec();
  // Copied for a refusal too. Escape ends the loop without Button2Click, and the answer is then
  // still the "not accepted" that Open set.
  request = chooser_.Result();
  return request.ChooserAccepted == 1;
}

void TForm3::Prepare(const FileChooserRequest& request) {
  chooser_.Open(request);
  // Read after Open, since the caption depends on the save mode of the new request.
  const std::string caption = chooser_.Caption();
  setWindowTitle(QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
  ShowState();
}

void TForm3::ShowState() {
  link_->Show();
  Edit1->setText(QString::fromStdString(chooser_.Name()));
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TForm3::FormShow() {
  QWidget* anchor = displayImage_ != nullptr ? displayImage_ : parentWidget();
  if (anchor != nullptr) {
    const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
    // Centre on centre: an anchor at x 100 that is 800 wide gives 100 + 400 - 204 = 296 for this
    // 409 wide dialog. With neither image nor parent the position is left alone.
    move(origin.x() + anchor->width() / 2 - width() / 2, origin.y() + anchor->height() / 2 - height() / 2);
  }
  // Typing a name and pressing Enter is the quickest save.
  Edit1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm3::FileListBox1Click(int row) {
  chooser_.ClickFile(row);
  Edit1->setText(QString::fromStdString(chooser_.Name()));
}

void TForm3::FileListBox1DblClick(int row) {
  // Fills the name field first, so that it already shows the file while DoubleClickFile asks about
  // overwriting.
  FileListBox1Click(row);
  if (chooser_.DoubleClickFile(row)) accept();
}

void TForm3::Button1Click() {
  chooser_.SetName(Edit1->text().toStdString());
  // Accept can add an extension and still return false when overwriting is declined, so the field
  // is refreshed in both cases.
  const bool accepted = chooser_.Accept();
  // The field shows the name with the extension that was added.
  Edit1->setText(QString::fromStdString(chooser_.Name()));
  if (accepted) accept();
}

void TForm3::Button2Click() {
  chooser_.Cancel();
  reject();
}

}  // namespace tarnwell

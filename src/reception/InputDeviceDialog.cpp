// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/InputDeviceDialog.h"

#include <QEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QThread>

#include "picture/Messages.h"
#include "reception/DeviceChangeNotice.h"
#include "reception/ReceiverState.h"

namespace tarnwell {
namespace {

// Lets the operator pick the audio input and carries out the switch. Each showing rebuilds rows_
// and the table in the same order, so a table row number also indexes rows_. Choosing a row runs
// Button1Click(), which hands SwitchTo() to the WhenIdle hook, or calls it directly without one;
// SwitchTo() closes the device, waits, stores the choice and opens the new input. switching_ is
// set from the click until SwitchTo() ends and blocks a second switch. The outside work goes
// through hooks_, most of which may be left empty.
constexpr int kSwitchWaitMs = 1000;  // lets the sound server release the old device
const QString kMarked = QStringLiteral(" ○");
const QString kUnmarked = QStringLiteral(" ");

}  // namespace

// The lookup is passed in, and its first non-empty path wins. The result carries that path in
// place of the bare name, together with the arguments of the same entry.
std::optional<VolumeControlCommand> FindVolumeControl(const std::function<QString(const QString&)>& findProgram) {
  // Best first: the input-devices page of the PulseAudio/PipeWire mixer.
  const VolumeControlCommand known[] = {
      {"pavucontrol", {"--tab=4"}},
      {"pavucontrol-qt", {}},
      {"pwvucontrol", {}},
      {"gnome-control-center", {"sound"}},
      {"mate-volume-control", {}},
  };
  for (const VolumeControlCommand& candidate : known) {
    const QString path = findProgram(candidate.Program);
    if (!path.isEmpty()) return VolumeControlCommand{path, candidate.Arguments};
  }
  return std::nullopt;
}

TForm9::TForm9(ReceptionSettings& settings, InputDeviceHooks hooks, QWidget* parent)
    : QDialog(parent), settings_(settings), hooks_(std::move(hooks)), notice_(new TForm10(this)) {
  // These three hooks get defaults here because they are later called without a check; the others
  // are tested where they are used.
  if (!hooks_.FindProgram) hooks_.FindProgram = [](const QString& name) { return QStandardPaths::findExecutable(name); };
  if (!hooks_.StartProgram)
    hooks_.StartProgram = [](const QString& program, const QStringList& arguments) {
      return QProcess::startDetached(program, arguments);
    };
  if (!hooks_.Wait) hooks_.Wait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };

  setWindowTitle(tr("入力デバイスの選択"));
  setFixedSize(384, 135);

  ListView1 = new QTableWidget(0, 2, this);
  ListView1->setObjectName("ListView1");
  ListView1->setGeometry(8, 8, 264, 119);
  ListView1->setHorizontalHeaderLabels({tr("入力デバイス名"), tr("選択")});
  ListView1->horizontalHeader()->setSectionsClickable(false);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ListView1->setColumnWidth(0, 200);
  ListView1->setColumnWidth(1, 40);
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
  ListView1->setShowGrid(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setWordWrap(false);
  // Mouse events of a table arrive at its viewport, not at the table itself, so the filter has to
  // sit there. The selection signal below covers changes made without the mouse.
  ListView1->viewport()->installEventFilter(this);
  connect(ListView1, &QTableWidget::itemSelectionChanged, this, &TForm9::ListView1Click);

  Button1 = new QPushButton(tr("デバイス選択"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(280, 8, 96, 25);
  Button1->setDefault(true);
  Button1->setEnabled(false);
  Button2 = new QPushButton(tr("ﾎﾞﾘｭｰﾑｺﾝﾄﾛｰﾙ"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(280, 40, 96, 25);
  Button3 = new QPushButton(tr("キャンセル"), this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(280, 102, 96, 25);
  connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm9::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm9::Button3Click);
}

TForm9::~TForm9() = default;

// Rows are rebuilt on every showing, so sources that came or went while the dialog was closed are
// picked up.
void TForm9::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  BuildRows();
  FormShow();
}

// The hook, when set, takes precedence over the stored settings, for the rows as well as for the
// mark.
InputChoice TForm9::Current() const { return hooks_.CurrentInput ? hooks_.CurrentInput() : settings_.Input; }

void TForm9::BuildRows() {
  // Current() is passed twice: once to find a missing source, once to supply the UDP address and
  // rate. Without a Sources hook the list is empty, yet the standard and UDP rows remain.
  rows_ = InputRows(hooks_.Sources ? hooks_.Sources() : std::vector<SoundSource>{}, Current(), Current());
  ListView1->clearSelection();
  ListView1->setRowCount(static_cast<int>(rows_.size()));
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
    const InputRow& input = rows_[static_cast<std::size_t>(row)];
    const QString caption = QString::fromStdString(input.Caption);
    auto* name = new QTableWidgetItem(caption);
    // Long descriptions are cut at the column edge; the tip holds the whole
    // and the name to give to --device.
    name->setToolTip(input.Choice.Kind == InputKind::Source ? caption + "\n" + QString::fromStdString(input.Choice.SourceName)
                                                             : caption);
    // The table takes ownership of the item and deletes the one it replaces, so rebuilding leaks
    // nothing.
    ListView1->setItem(row, 0, name);
    ListView1->setItem(row, 1, new QTableWidgetItem(kUnmarked));
  }
  MarkCurrentRow();
  Button1->setEnabled(false);
}

void TForm9::FormShow() {
  const QWidget* main = parentWidget();
  if (main == nullptr) return;
  const QRect frame = main->frameGeometry();
  // Centres on the parent's frame: with left 100 and width 800, a dialog 384 wide goes to 100 +
  // 400 - 192 = 308.
  move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
}

bool TForm9::eventFilter(QObject* watched, QEvent* event) {
  // A click anywhere in the list, on a row or beside the rows.
  if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease) ListView1Click();
  return QDialog::eventFilter(watched, event);
}

// Selection is by whole rows and one at a time, so the first selected item gives the row; -1 means
// none.
int TForm9::SelectedRow() const {
  const QList<QTableWidgetItem*> items = ListView1->selectedItems();
  return items.isEmpty() ? -1 : items.front()->row();
}

void TForm9::ListView1Click() {
  // Without this, a click during a switch would enable the button again.
  if (switching_) return;
  Button1->setEnabled(SelectedRow() >= 0);
}

void TForm9::Button1Click() {
  const int row = SelectedRow();
  if (row < 0 || switching_) return;
  // The notice lets events through while it is painted, and the switch may
  // wait for an operation: no second switch meanwhile.
  switching_ = true;
  Button1->setEnabled(false);
  // Copied now, since the switch may run later, when rows_ could have been rebuilt.
  const InputChoice chosen = rows_[static_cast<std::size_t>(row)].Choice;
  // Becomes null when the dialog is destroyed, so a switch still waiting for its turn then does
  // nothing.
  const QPointer<TForm9> self(this);
  auto switchInput = [self, row, chosen] {
    if (self) self->SwitchTo(row, chosen);
  };
  if (hooks_.WhenIdle) {
    hooks_.WhenIdle(switchInput);
  } else {
    switchInput();
  }
}

void TForm9::SwitchTo(int row, const InputChoice& chosen) {
  notice_->ShowCentredOn(this);
  if (hooks_.CloseDevice) hooks_.CloseDevice();
  // The wait comes after closing and before opening, and it blocks the calling thread, so the
  // notice has to be shown before it.
  hooks_.Wait(kSwitchWaitMs);
  settings_.WaveDeviceIndex = row;
  if (hooks_.ChooseInput) {
    hooks_.ChooseInput(chosen);
  } else {
    // Without a ChooseInput hook the choice is written straight to the settings; with one, storing
    // it is left to the hook.
    settings_.Input = chosen;
  }
  // An input that will not open leaves reception silent; the operator is
  // told why (a UDP port in use, no sound server) and can pick another one.
  const bool opened = !hooks_.OpenDevice || hooks_.OpenDevice();
  // Asks Current() again, so the mark follows the stored choice even when the input did not open.
  MarkCurrentRow();
  notice_->close();
  if (!opened) {
    const std::string reason = hooks_.OpenError ? hooks_.OpenError() : std::string();
    if (!reason.empty()) ShowError(QString::fromStdString(reason));
  }
  // Cleared only after the error message has closed, as a message box lets events through and a
  // click could otherwise start another switch.
  switching_ = false;
  Button1->setEnabled(false);
}

void TForm9::ShowError(const QString& text) {
  if (hooks_.MessagesSeam != nullptr) {
    hooks_.MessagesSeam->Error(text.toStdString());
  } else {
    QMessageBox::warning(this, windowTitle(), text);
  }
}

QString TForm9::NoVolumeControlText() {
  return tr("録音レベルを調整するプログラムが見つかりません。\n"
            "pavucontrol などの音量調整プログラムをインストールしてください。");
}

void TForm9::Button2Click() {
  if (const auto command = FindVolumeControl(hooks_.FindProgram)) {
    // Started on its own, without a shell; a failure to start is not reported.
    hooks_.StartProgram(command->Program, command->Arguments);
  } else {
    ShowError(NoVolumeControlText());
  }
  Button1->setEnabled(false);
}

void TForm9::Button3Click() { reject(); }

// Needs rows_ and the table to be of the same length and order. Every row is rewritten, which also
// removes the previous mark.
void TForm9::MarkCurrentRow() {
  const int marked = MarkedRow(rows_, Current());
  for (int row = 0; row < ListView1->rowCount(); ++row)
    ListView1->item(row, 1)->setText(row == marked ? kMarked : kUnmarked);
}

}  // namespace tarnwell

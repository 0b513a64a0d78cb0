// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ScheduleWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "windowing/WindowFont.h"
#include "schedule/Transmissions.h"
#include "station/ScheduleControls.h"

namespace tarnwell {

namespace {

// Builds the schedule window once and then keeps its widgets in step with the ScheduleControls
// object it refers to. A handler that takes an edit passes it to controls_ and calls Edited, which
// refreshes, tells the owner and refreshes again. Refresh copies the state back into the widgets
// and has the station rows rebuilt only when the list of names differs from the one shown. Row
// numbers double as indexes into controls_.Stations, so both must keep the same order. What the
// program itself changes in the station table is done with signals blocked, so that it is not
// taken for an edit.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Keeps a reference to `controls`, which must outlive the window. Qt::Window makes it a top-level
// window even when it has a parent.
ScheduleWindow::ScheduleWindow(ScheduleControls& controls, QWidget* parent)
    : QWidget(parent, Qt::Window), controls_(controls) {
  setObjectName(QStringLiteral("ScheduleWindow"));
  setWindowTitle(tr("スケジュール"));
  setFont(WindowFont());
  // Must come before Refresh, which uses the widget pointers unchecked; they are null until they
  // are built.
  BuildControls();
  Refresh();
}

// Creates the widgets empty and connects them last; the values come from the first Refresh. The
// parents and layouts given here own the widgets, so nothing is deleted by hand.
void ScheduleWindow::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(tr("スケジュールファイル"), this));
  fileEdit_ = new QLineEdit(this);
  fileEdit_->setObjectName(QStringLiteral("FileEdit"));
  fileEdit_->setMinimumWidth(320);
  fileRow->addWidget(fileEdit_, 1);
  auto* browse = new QPushButton(tr("参照..."), this);
  browse->setObjectName(QStringLiteral("BrowseButton"));
  fileRow->addWidget(browse);
  auto* load = new QPushButton(tr("読込"), this);
  load->setObjectName(QStringLiteral("LoadButton"));
  fileRow->addWidget(load);
  layout->addLayout(fileRow);
  fileStatus_ = new QLabel(this);
  fileStatus_->setObjectName(QStringLiteral("FileStatus"));
  fileStatus_->setWordWrap(true);
  layout->addWidget(fileStatus_);

  auto* lists = new QHBoxLayout;
  auto* stationBox = new QGroupBox(tr("局"), this);
  auto* stationLayout = new QVBoxLayout(stationBox);
  stations_ = new QTableWidget(0, 2, stationBox);
  stations_->setObjectName(QStringLiteral("StationTable"));
  stations_->setHorizontalHeaderLabels({tr("局"), tr("周波数")});
  stations_->verticalHeader()->hide();
  stations_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // The user cannot drag this column; RebuildStations sets its width from the frequency boxes.
  stations_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  stations_->setSelectionMode(QAbstractItemView::NoSelection);
  stations_->setMinimumWidth(400);
  stationLayout->addWidget(stations_);
  lists->addWidget(stationBox, 1);

  auto* nextBox = new QGroupBox(tr("次の送信"), this);
  auto* nextLayout = new QVBoxLayout(nextBox);
  next_ = new QTableWidget(0, 5, nextBox);
  next_->setObjectName(QStringLiteral("NextTable"));
  next_->setHorizontalHeaderLabels({tr("時刻 (UTC)"), tr("局"), tr("内容"), tr("周波数 (kHz)"), tr("開始まで")});
  next_->verticalHeader()->hide();
  next_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  next_->horizontalHeader()->setStretchLastSection(true);
  next_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  next_->setSelectionMode(QAbstractItemView::NoSelection);
  next_->setMinimumWidth(460);
  nextLayout->addWidget(next_);
  lists->addWidget(nextBox, 2);
  layout->addLayout(lists, 1);

  auto* rigBox = new QGroupBox(tr("受信機の制御 (rigctl)"), this);
  auto* rigLayout = new QGridLayout(rigBox);
  rigLayout->addWidget(new QLabel(tr("ホスト"), rigBox), 0, 0);
  hostEdit_ = new QLineEdit(rigBox);
  hostEdit_->setObjectName(QStringLiteral("HostEdit"));
  hostEdit_->setPlaceholderText(tr("空欄なら制御しない"));
  rigLayout->addWidget(hostEdit_, 0, 1);
  rigLayout->addWidget(new QLabel(tr("ポート"), rigBox), 0, 2);
  portEdit_ = new QLineEdit(rigBox);
  portEdit_->setObjectName(QStringLiteral("PortEdit"));
  portEdit_->setMaximumWidth(80);
  rigLayout->addWidget(portEdit_, 0, 3);
  rigStatus_ = new QLabel(rigBox);
  rigStatus_->setObjectName(QStringLiteral("RigStatus"));
  rigStatus_->setWordWrap(true);
  rigLayout->addWidget(rigStatus_, 1, 0, 1, 4);
  layout->addWidget(rigBox);

  auto* bottom = new QHBoxLayout;
  follow_ = new QCheckBox(tr("スケジュールに従う"), this);
  follow_->setObjectName(QStringLiteral("FollowCheck"));
  bottom->addWidget(follow_);
  followStatus_ = new QLabel(this);
  followStatus_->setObjectName(QStringLiteral("FollowStatus"));
  bottom->addWidget(followStatus_, 1);
  auto* close = new QPushButton(tr("閉じる"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  bottom->addWidget(close);
  layout->addLayout(bottom);

  connect(load, &QPushButton::clicked, this, [this] {
    controls_.LoadFile(fileEdit_->text().trimmed().toStdString());
    Edited();
  });
  // Return in the field presses the button, so both ways of loading run the same handler.
  connect(fileEdit_, &QLineEdit::returnPressed, load, &QPushButton::click);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getOpenFileName(this, tr("スケジュールファイル"),
                                                        Q(controls_.EffectiveFile()), tr("スケジュール (*.xml)"));
    // An empty name means the dialog was cancelled: the present file stays and no edit is
    // reported.
    if (chosen.isEmpty()) return;
    controls_.LoadFile(chosen.toStdString());
    Edited();
  });
  // Check boxes live in column 0 only. Refresh and RebuildStations block the table's signals, so
  // what arrives here comes from the operator.
  connect(stations_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != 0) return;
    controls_.SetChecked(static_cast<std::size_t>(item->row()), item->checkState() == Qt::Checked);
    Edited();
  });
  // editingFinished comes on Return or when the field loses focus, not at each key, so a
  // half-typed host is not handed on.
  connect(hostEdit_, &QLineEdit::editingFinished, this, [this] {
    controls_.SetRigHost(hostEdit_->text().trimmed().toStdString());
    Edited();
  });
  connect(portEdit_, &QLineEdit::editingFinished, this, [this] {
    controls_.SetRigPort(portEdit_->text().trimmed().toStdString());
    Edited();
  });
  // clicked, unlike toggled, is not sent by setChecked, so only the operator's own click switches
  // following.
  connect(follow_, &QCheckBox::clicked, this, [this](bool on) {
    controls_.SetFollow(on);
    Edited();
  });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// The first refresh shows what the rules made of the edit, before the owner hears of it. The
// callback may change the controls in turn, and the second refresh shows that. Changed may be
// unset.
void ScheduleWindow::Edited() {
  Refresh();
  if (Changed) Changed();
  Refresh();
}

// Makes one row per station but leaves check marks and chosen frequencies alone; Refresh sets
// those right afterwards. Replaced cell widgets are deleted by the table.
void ScheduleWindow::RebuildStations() {
  const QSignalBlocker block(stations_);
  stations_->setRowCount(static_cast<int>(controls_.Stations.size()));
  shownStations_.clear();
  // Starting from the header's own width keeps the title readable when there are no stations.
  int widest = stations_->horizontalHeader()->sectionSizeHint(1);
  for (std::size_t i = 0; i < controls_.Stations.size(); ++i) {
    const ScheduleStationRow& row = controls_.Stations[i];
    shownStations_.push_back(row.Name);
    auto* name = new QTableWidgetItem(Q(row.Name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    stations_->setItem(static_cast<int>(i), 0, name);
    auto* khz = new QComboBox(stations_);
    khz->setObjectName(QStringLiteral("Frequency%1").arg(i));
    // Entry 0 is not a frequency, so entry k stands for row.Khz[k - 1]: with 4610 and 8040 listed,
    // index 2 is 8040.
    khz->addItem(tr("各送信の最初の周波数"));
    for (double f : row.Khz) khz->addItem(Q(FormatKhz(f)) + QStringLiteral(" kHz"));
    // Connected after the entries are in: adding the first one moves the index from -1 to 0, which
    // would otherwise count as an edit.
    connect(khz, &QComboBox::currentIndexChanged, this, [this, i](int index) {
      controls_.SetFrequencyIndex(i, index);
      Edited();
    });
    stations_->setCellWidget(static_cast<int>(i), 1, khz);
    // A cell's widget does not size its column: the widest choice does.
    widest = std::max(widest, khz->sizeHint().width());
  }
  stations_->setColumnWidth(1, widest);
}

// Can be called at any time after BuildControls. Most widgets are written only where they differ
// from the controls.
void ScheduleWindow::Refresh() {
  std::vector<std::string> names;
  for (const ScheduleStationRow& row : controls_.Stations) names.push_back(row.Name);
  // Compares names and their order. Leaving the rows alone otherwise keeps an open or focused
  // frequency box in place. After this line each station has its item in column 0, which the loop
  // below relies on.
  if (names != shownStations_) RebuildStations();
  {
    const QSignalBlocker block(stations_);
    for (std::size_t i = 0; i < controls_.Stations.size(); ++i) {
      const ScheduleStationRow& row = controls_.Stations[i];
      const int r = static_cast<int>(i);
      const Qt::CheckState state = row.Checked ? Qt::Checked : Qt::Unchecked;
      if (stations_->item(r, 0)->checkState() != state) stations_->item(r, 0)->setCheckState(state);
      if (auto* khz = qobject_cast<QComboBox*>(stations_->cellWidget(r, 1)); khz && khz->currentIndex() != row.KhzIndex) {
        // The table's blocker does not cover the boxes inside it. Without this one, setting the
        // index would call Edited and so enter Refresh again.
        const QSignalBlocker blockBox(khz);
        khz->setCurrentIndex(row.KhzIndex);
      }
    }
  }
  // A field with the focus is left alone, so a refresh does not wipe out what is being typed. Host
  // and port below follow the same rule.
  if (!fileEdit_->hasFocus() && fileEdit_->text() != Q(controls_.FilePath)) fileEdit_->setText(Q(controls_.FilePath));
  fileEdit_->setPlaceholderText(Q(controls_.EffectiveFile()));
  fileStatus_->setText(Q(controls_.FileStatus));
  if (!hostEdit_->hasFocus() && hostEdit_->text() != Q(controls_.RigHost)) hostEdit_->setText(Q(controls_.RigHost));
  if (!portEdit_->hasFocus() && portEdit_->text() != Q(controls_.RigPort)) portEdit_->setText(Q(controls_.RigPort));
  rigStatus_->setText(Q(controls_.RigStatus));
  if (follow_->isChecked() != controls_.Following()) {
    const QSignalBlocker block(follow_);
    follow_->setChecked(controls_.Following());
  }
  // The title notice stands in while there is no follow status.
  followStatus_->setText(Q(controls_.FollowStatus.empty() ? controls_.TitleNotice : controls_.FollowStatus));

  next_->setRowCount(static_cast<int>(controls_.Next.size()));
  for (std::size_t i = 0; i < controls_.Next.size(); ++i) {
    const ScheduleNextRow& row = controls_.Next[i];
    // The order must match the five header labels set in BuildControls.
    const std::string cells[] = {row.Time, row.Station, row.Contents, row.Frequency, row.Countdown};
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* item = next_->item(static_cast<int>(i), c);
      // Rows added by setRowCount have no items yet; existing ones are reused, and only texts that
      // differ are set.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        next_->setItem(static_cast<int>(i), c, item);
      }
      if (item->text() != Q(cells[c])) item->setText(Q(cells[c]));
    }
  }
}

}  // namespace tarnwell

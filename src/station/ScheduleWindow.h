// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The schedule window: the schedule file, the stations with check boxes
// and a frequency each, the next transmissions with a countdown, the
// receiver's rigctl host and port, and "follow the schedule". It shows the
// rules of ScheduleControls and hands every edit to them; it never opens a
// message box. Not modal: the main window stays usable. GUI thread only.

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarnwell {

class ScheduleControls;

class ScheduleWindow : public QWidget {
  Q_OBJECT

 public:
  ScheduleWindow(ScheduleControls& controls, QWidget* parent = nullptr);

  // Shows the rules' state: rebuilds the station list when it changed,
  // refreshes the rest.
  void Refresh();

  // Told after every edit the operator makes, after the rules took it.
  std::function<void()> Changed;

 private:
  void BuildControls();
  void RebuildStations();
  void Edited();

  ScheduleControls& controls_;
  QLineEdit* fileEdit_ = nullptr;
  QLabel* fileStatus_ = nullptr;
  QTableWidget* stations_ = nullptr;
  QTableWidget* next_ = nullptr;
  QLineEdit* hostEdit_ = nullptr;
  QLineEdit* portEdit_ = nullptr;
  QLabel* rigStatus_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QLabel* followStatus_ = nullptr;
  std::vector<std::string> shownStations_;
};

}  // namespace tarnwell

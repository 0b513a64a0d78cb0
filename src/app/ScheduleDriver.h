// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program following a schedule: the schedule window's rules ticked once
// a second, their actions carried out on the receiver (tuning through the
// rig worker, arming automatic control and saving) and automatically saved
// pictures named by slot while following. A picture still on screen when a
// transmission is armed is saved by auto save (by its kinds) and cleared,
// never asked about: the follower must not wait for a click. Arming is an
// action of its own: never inside a pass or an operation (it waits for them
// through WhenIdle) and only while the receive controls let automatic
// control be pressed. Main thread.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "schedule/UtcTime.h"
#include "settings/SettingsFile.h"
#include "storage/AutoSave.h"
#include "station/ScheduleControls.h"

class QWidget;

namespace tarnwell {

class ReceptionEngine;
class RigWorker;
class ScheduleWindow;

class ScheduleDriver : public QObject {
  Q_OBJECT

 public:
  ScheduleDriver(ReceptionEngine& engine, QWidget* windowParent);
  ~ScheduleDriver() override;

  void Restore(const StoredSettings& stored, const std::string& settingsFolder);
  void Store(StoredSettings& stored) const { controls_.Store(stored); }

  // Opens (or raises) the schedule window.
  void ShowWindow();
  ScheduleWindow* Window() const { return window_; }
  ScheduleControls& Controls() { return controls_; }

  // One step of the clock: rows, title notice, and the actions due. The
  // timer calls it every second; tests call it with their own clock.
  void Tick();
  // After every processing pass: notes when a picture begins.
  void AfterPass();

  // UTC now; the system clock unless a test sets another.
  std::function<UtcSeconds()> Clock;
  // Runs an action once no pass and no operation runs (the receiver
  // controller's WhenIdle); unset, at once.
  std::function<void(std::function<void()>)> WhenIdle;
  // The receiver's buttons may have changed (reception was armed).
  std::function<void()> OnReceiverChanged;
  // The title notice changed ("" when not following).
  std::function<void(const QString& notice)> OnNotice;

 private:
  // Arms automatic control and saving; false when it must wait (a long
  // operation, a view that locks the reception buttons).
  bool ArmReception();
  // Tries the arming that waits, when idle.
  void TryPendingArm();
  void TakeTuning();
  void ShowState();

  ReceptionEngine& e_;
  QWidget* windowParent_;
  ScheduleControls controls_;
  std::unique_ptr<RigWorker> rig_;
  ScheduleWindow* window_ = nullptr;
  QTimer timer_;
  UtcSeconds pictureStart_ = -1;
  bool wasSweeping_ = false;
  UtcSeconds armPendingUntil_ = -1;  // an arming that had to wait, until its slot ends
  bool armQueued_ = false;            // a try waits for the receiver to be idle
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // gone with the driver
  QString shownNotice_;
  std::function<void(const SavedPicture&)> earlierOnSaved_;
  std::function<void(const SaveTrouble&)> earlierOnTrouble_;
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScheduleDriver.h"

#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

#include "app/ReceptionEngine.h"
#include "rig/RigWorker.h"
#include "station/ScheduleWindow.h"

namespace tarnwell {

ScheduleDriver::ScheduleDriver(ReceptionEngine& engine, QWidget* windowParent)
    : e_(engine), windowParent_(windowParent) {
  Clock = [] { return static_cast<UtcSeconds>(std::time(nullptr)); };
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &ScheduleDriver::Tick);
  timer_.start();
  // A picture that goes on after a save at the right edge begins anew,
  // whether the save was written or has to wait; a picture written late
  // keeps the name it was given.
  earlierOnSaved_ = e_.AutoSave.OnSaved;
  e_.AutoSave.OnSaved = [this](const SavedPicture& saved) {
    if (earlierOnSaved_) earlierOnSaved_(saved);
    if (!saved.Late) pictureStart_ = e_.State.Sweeping ? Clock() : -1;
  };
  earlierOnTrouble_ = e_.AutoSave.OnTrouble;
  e_.AutoSave.OnTrouble = [this](const SaveTrouble& trouble) {
    if (earlierOnTrouble_) earlierOnTrouble_(trouble);
    if (!trouble.Dropped) pictureStart_ = e_.State.Sweeping ? Clock() : -1;
  };
}

ScheduleDriver::~ScheduleDriver() {
  // The receiver may outlive us: it keeps no call into us.
  e_.AutoSave.OnSaved = earlierOnSaved_;
  e_.AutoSave.OnTrouble = earlierOnTrouble_;
  e_.AutoSave.NameHook = nullptr;
  // The window shows our rules: it goes with them, not later with its parent.
  delete window_;
  // The worker finishes the tuning under way (bounded by its timeouts).
  rig_.reset();
}

void ScheduleDriver::Restore(const StoredSettings& stored, const std::string& settingsFolder) {
  controls_.Restore(stored, settingsFolder);
  Tick();
}

void ScheduleDriver::ShowWindow() {
  if (window_ == nullptr) {
    window_ = new ScheduleWindow(controls_, windowParent_);
    window_->Changed = [this] { Tick(); };
  }
  window_->Refresh();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void ScheduleDriver::AfterPass() {
  const bool sweeping = e_.State.Sweeping != 0;
  if (sweeping && !wasSweeping_) pictureStart_ = Clock();
  wasSweeping_ = sweeping;
}

bool ScheduleDriver::ArmReception() {
  ReceiveControls& c = e_.Controls;
  const ReceiverState& s = e_.State;
  // Not during an operation, and not while the view locks reception.
  if (!c.MayRun(Button::Button3)) return false;
  if (!s.AutoControlArmed) {
    // A picture on screen would bring the question of the auto-control
    // button; it is kept as a file instead, then cleared. A save that fails
    // keeps the picture waiting in memory, as every automatic save does:
    // reported in the title and on standard error, never in a box.
    if (!s.Sweeping && (s.PictureLoaded || s.SweepColumn > 0)) {
      pictureStart_ = -1;
      e_.SavePicture();
      if (!c.MayRun(Button::Button3)) return false;
    }
    c.Press(Button::Button3, true);
  }
  if (s.AutoControlArmed && !s.AutoSaveArmed && c[Button::SpeedButton3].Enabled) {
    // Its settings are the ones of the auto-save dialog, kinds included.
    c.Press(Button::SpeedButton3, true, true);
  }
  return s.AutoControlArmed && s.AutoSaveArmed;
}

void ScheduleDriver::TryPendingArm() {
  armQueued_ = false;
  if (armPendingUntil_ < 0) return;
  if (!controls_.Following() || Clock() >= armPendingUntil_ || ArmReception()) armPendingUntil_ = -1;
  if (OnReceiverChanged) OnReceiverChanged();
}

void ScheduleDriver::Tick() {
  const UtcSeconds now = Clock();
  const std::vector<FollowerAction> actions = controls_.Tick(now);
  for (const FollowerAction& action : actions) {
    if (action.What == FollowerAction::Kind::Tune) {
      const auto rig = controls_.Rig();
      if (!rig) continue;
      if (!rig_) {
        rig_ = std::make_unique<RigWorker>(nullptr, [this] {
          QMetaObject::invokeMethod(this, [this] { TakeTuning(); }, Qt::QueuedConnection);
        });
      }
      RigJob job;
      job.Address = *rig;
      job.DialHz = action.DialHz;
      job.Label = FormatUtcClock(action.For.Start) + "Z " + action.For.Station;
      rig_->Submit(std::move(job));
    } else {
      armPendingUntil_ = action.For.End;
    }
  }
  // The arming waits for the pass or operation under way; one try at a time.
  if (armPendingUntil_ >= 0 && !armQueued_) {
    armQueued_ = true;
    if (WhenIdle) {
      // The window may close before the receiver is idle again.
      WhenIdle([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) TryPendingArm();
      });
    } else {
      TryPendingArm();
    }
  }
  // While following, saved pictures are named by the slot they began in.
  if (controls_.Following()) {
    e_.AutoSave.NameHook = [this] { return controls_.PictureName(pictureStart_ >= 0 ? pictureStart_ : Clock()); };
  } else {
    e_.AutoSave.NameHook = nullptr;
  }
  ShowState();
}

void ScheduleDriver::TakeTuning() {
  if (!rig_) return;
  for (const RigJobDone& done : rig_->TakeFinished()) {
    controls_.TuneDone(done);
    // Never a box: standard error and the title carry it.
    if (!done.Outcome.Ok) std::fprintf(stderr, "tarnwell: receiver not tuned: %s\n", done.Outcome.Error.c_str());
  }
  // The title takes the answer at the next second's tick.
  ShowState();
}

void ScheduleDriver::ShowState() {
  if (window_ != nullptr && window_->isVisible()) window_->Refresh();
  const QString notice = QString::fromStdString(controls_.TitleNotice);
  if (notice != shownNotice_) {
    shownNotice_ = notice;
    if (OnNotice) OnNotice(notice);
  }
}

}  // namespace tarnwell

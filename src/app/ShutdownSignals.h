// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so
// that a service manager, a terminal or a logout ends the program the way
// the exit button does. The handler only writes the signal number into a
// socket pair; a socket notifier reads it in the event loop. Construct one
// on the main thread after the application object; it restores the previous
// dispositions when destroyed.

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace tarnwell {

class ShutdownSignals : public QObject {
  Q_OBJECT

 public:
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;
  // False when the socket pair or a handler could not be set up; the
  // signals then keep their default action.
  bool Installed() const { return installed_; }

 signals:
  // Emitted in the event loop, once per signal received.
  void Requested(int signalNumber);

 private:
  void ReadPending();

  bool installed_ = false;
  QSocketNotifier* notifier_ = nullptr;
  std::array<struct sigaction, 3> previous_{};
};

}  // namespace tarnwell

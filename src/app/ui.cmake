# SPDX-License-Identifier: GPL-3.0-or-later
# The main window and the controller of the capture device and settings.
target_sources(tarnwell_ui PRIVATE
  src/app/MainWindow.cpp
  src/app/ReceiverController.cpp
  src/app/ScheduleDriver.cpp
  src/app/ShutdownSignals.cpp
)

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pair of small arrow buttons that step a bounded integer position by one,
// without wrapping; holding a button repeats. Emits Click on every press,
// even at a limit. Main (GUI) thread only.

#include <QTimer>
#include <QWidget>

namespace tarnwell {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  explicit UpDown(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  // Clamped into the range; emits nothing.
  void SetPosition(int position);
  int Position() const { return position_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }

  QSize sizeHint() const override { return {17, 17}; }

 signals:
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Step();

  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int direction_ = 0;  // +1 while the upper arrow is held, -1 the lower, 0 none
  QTimer repeat_;
};

}  // namespace tarnwell

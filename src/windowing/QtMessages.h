// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message seam as the user sees it: the warning beep, a modal error box
// with OK, a modal Yes/No question. With TARNWELL_TEST_MESSAGES=1 in the
// environment each text is printed as "MESSAGE: <text>" on stderr and
// answered OK / Yes at once, so scripted runs never block. Main thread only.

#include <QPointer>
#include <QWidget>

#include "picture/Messages.h"

namespace tarnwell {

class QtMessages : public Messages {
 public:
  // `parent` centres the boxes over it; it may be null.
  explicit QtMessages(QWidget* parent = nullptr);

  void Beep() override;
  void Error(std::string_view text) override;
  bool Confirm(std::string_view text) override;

  bool ScriptedAnswers() const { return scripted_; }

 private:
  QPointer<QWidget> parent_;
  bool scripted_;
};

}  // namespace tarnwell

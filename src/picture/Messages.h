// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one seam for modal questions, error boxes and the warning beep. The
// window layer answers with message boxes; tests answer from a script.
// Main thread only.

#include <string_view>

namespace tarnwell {

class Messages {
 public:
  virtual ~Messages() = default;
  virtual void Beep() = 0;                            // the warning (exclamation) sound
  virtual void Error(std::string_view text) = 0;      // modal error box with OK
  // Modal Yes/No question. Returns true only when the answer is Yes; No, or a
  // box closed without an answer (its close box, the program ending), is no.
  virtual bool Confirm(std::string_view text) = 0;
};

}  // namespace tarnwell

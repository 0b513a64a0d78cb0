// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress seam of long operations. An operation shows the window with a
// text, moves the bar at its own step size and lets pending events through
// often; the window implementation decides how often events really run (a
// few milliseconds at most), tests use SilentProgress. Main thread only.

#include <string_view>

namespace tarnwell {

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Show(std::string_view text) = 0;   // bar at 0, events let through once, shown
  virtual void SetText(std::string_view text) = 0;
  virtual void Step(int percent) = 0;
  virtual void LetEventsThrough() = 0;            // cheap; call it as often as you like
  virtual void Close() = 0;
  // Input that arrived while an operation runs is ignored; the window is
  // brought back into view so the operator sees why.
  virtual void BringBack() {}
};

class SilentProgress : public Progress {
 public:
  void Show(std::string_view) override {}
  void SetText(std::string_view) override {}
  void Step(int) override {}
  void LetEventsThrough() override {}
  void Close() override {}
};

}  // namespace tarnwell

namespace tarnwell {

// The second part of an operation whose bar already stands at `first`: the
// steps 0..100 of the inner work move the bar from `first` to 100.
class ProgressFrom : public Progress {
 public:
  ProgressFrom(Progress& outer, int first) : outer_(outer), first_(first) {}
  void Show(std::string_view text) override { outer_.Show(text); }
  void SetText(std::string_view text) override { outer_.SetText(text); }
  void Step(int percent) override { outer_.Step(first_ + percent * (100 - first_) / 100); }
  void LetEventsThrough() override { outer_.LetEventsThrough(); }
  void Close() override { outer_.Close(); }
  void BringBack() override { outer_.BringBack(); }

 private:
  Progress& outer_;
  int first_;
};

}  // namespace tarnwell

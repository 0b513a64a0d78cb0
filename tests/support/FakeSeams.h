// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Seams for engine tests: a message box that answers from a script and
// records the questions, a text painter that records its calls and fills the
// text cell, and a progress window that records texts and bar positions.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "picture/Messages.h"
#include "picture/Progress.h"
#include "picture/TextPainter.h"

namespace tarnwell::test {

class FakeMessages : public Messages {
 public:
  void Beep() override { ++Beeps; }
  void Error(std::string_view text) override { Errors.emplace_back(text); }
  // Answers from Answers in order; Yes once the script is used up.
  bool Confirm(std::string_view text) override;

  std::deque<bool> Answers;
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;
  int Beeps = 0;
};

struct TextCall {
  Bitmap24* bitmap = nullptr;
  int x = 0;
  int y = 0;
  std::string text;
  std::string face;
  int pointSize = 0;
  Rgb foreground;
  Rgb background;
};

class FakeTextPainter : public TextPainter {
 public:
  // Records the call and fills a cell of CellWidth per character (counted
  // in code points) by CellHeight with the background, as opaque text does.
  void DrawText(Bitmap24& bitmap, int x, int y, std::string_view utf8, const FontSpec& font,
                Rgb foreground, Rgb background) override;

  int CellWidth = 6;
  int CellHeight = 12;
  std::vector<TextCall> Calls;
};

class FakeProgress : public Progress {
 public:
  void Show(std::string_view text) override;
  void SetText(std::string_view text) override { Texts.emplace_back(text); }
  void Step(int percent) override { Steps.push_back(percent); }
  void LetEventsThrough() override;
  void Close() override;

  std::vector<std::string> Texts;  // every text shown, in order
  std::vector<int> Steps;          // every bar position, in order (Show adds 0)
  int EventPasses = 0;
  bool Visible = false;
  int Shows = 0;
  int Closes = 0;
  // Runs on every LetEventsThrough, like the events a window lets through.
  std::function<void()> OnEvents;
};

}  // namespace tarnwell::test

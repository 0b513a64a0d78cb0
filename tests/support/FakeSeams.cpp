// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeSeams.h"

namespace tarnwell::test {

bool FakeMessages::Confirm(std::string_view text) {
  Questions.emplace_back(text);
  if (Answers.empty()) return true;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void FakeTextPainter::DrawText(Bitmap24& bitmap, int x, int y, std::string_view utf8,
                               const FontSpec& font, Rgb foreground, Rgb background) {
  Calls.push_back(TextCall{&bitmap, x, y, std::string(utf8), std::string(font.face),
                           font.pointSize, foreground, background});
  int codePoints = 0;
  for (unsigned char c : utf8) {
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte "é" fills one cell, 6
    // pixels at the default width.
    if ((c & 0xC0) != 0x80) ++codePoints;
  }
  bitmap.FillRect(x, y, x + codePoints * CellWidth, y + CellHeight, background);
}

void FakeProgress::Show(std::string_view text) {
  Texts.emplace_back(text);
  Steps.push_back(0);
  Visible = true;
  ++Shows;
}

void FakeProgress::LetEventsThrough() {
  ++EventPasses;
  if (OnEvents) OnEvents();
}

void FakeProgress::Close() {
  Visible = false;
  ++Closes;
}

}  // namespace tarnwell::test

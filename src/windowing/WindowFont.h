// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fonts of the windows and of text drawn into pictures: the program's own
// face first, then installed Japanese and Latin faces that stand in for it.
// Any thread that may use QFont (in practice the main thread); sizes in pixels.

#include <QFont>
#include <QString>
#include <QStringList>

namespace tarnwell {

// "ＭＳ Ｐゴシック" is proportional, "ＭＳゴシック" fixed-pitch: the stand-ins
// follow the same split.
inline QStringList FontFamiliesFor(const QString& face) {
  const bool proportional = face.contains(QChar(0xFF30));  // full-width P
  QStringList families{face};
  if (proportional) families << QStringLiteral("IPAPGothic");
  families << QStringLiteral("IPAGothic") << QStringLiteral("IPA Gothic")
           << QStringLiteral("DejaVu Sans");
  return families;
}

inline QFont WindowFont(int pixelSize = 12) {
  QFont font;
  font.setFamilies(FontFamiliesFor(QStringLiteral("ＭＳ Ｐゴシック")));
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace tarnwell

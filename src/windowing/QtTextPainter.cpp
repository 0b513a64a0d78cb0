// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/QtTextPainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "windowing/WindowFont.h"

namespace tarnwell {

namespace {

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// 96 dots per inch, so that 9 points are 12 pixels, as on the screen.
constexpr int kDotsPerMeter = 3780;

}  // namespace

void QtTextPainter::DrawText(Bitmap24& bitmap, int x, int y, std::string_view utf8, const FontSpec& font,
                             Rgb foreground, Rgb background) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0 || utf8.empty()) return;
  QImage image(bitmap.Data(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);

  QFont qfont;
  qfont.setFamilies(FontFamiliesFor(QString::fromUtf8(font.face.data(), static_cast<qsizetype>(font.face.size()))));
  qfont.setPointSize(font.pointSize > 0 ? font.pointSize : 9);
  // Pictures get exactly the two colours asked for, no blended edge pixels.
  qfont.setStyleStrategy(QFont::NoAntialias);

  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QPainter painter(&image);
  painter.setFont(qfont);
  const QFontMetrics metrics(painter.font(), &image);
  const QRect cell(x, y, metrics.horizontalAdvance(text), metrics.height());
  painter.fillRect(cell, ToQColor(background));
  painter.setPen(ToQColor(foreground));
  painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace tarnwell

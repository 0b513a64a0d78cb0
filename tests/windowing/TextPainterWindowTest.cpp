// SPDX-License-Identifier: GPL-3.0-or-later
// Text drawn into a Bitmap24 through the toolkit: opaque cell, two colours
// only, written into the bitmap's own bytes and clipped at its edges.

#include <QTest>

#include <set>
#include <tuple>

#include "windowing/QtTextPainter.h"

using namespace tarnwell;

namespace {

// Draws text through QtTextPainter into a Bitmap24 filled with black, then inspects single pixels.
// Neither the white text nor its blue background uses black, so any pixel that is not black was
// written by the painter. One data-driven test checks the colours and extent of the text cell, the
// other places the cell partly or wholly off a small bitmap.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};

bool Is(Rgb a, Rgb b) { return a == b; }

}  // namespace

class TextPainterWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opaqueTextInTwoColours_data();
  void opaqueTextInTwoColours();
  void clippedAtTheEdges();
};

void TextPainterWindowTest::opaqueTextInTwoColours_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("face");
  QTest::addColumn<int>("points");
  QTest::newRow("latin") << QStringLiteral("AB 12") << QStringLiteral("ＭＳゴシック") << 9;
  QTest::newRow("japanese") << QStringLiteral("スペクトル動作停止中") << QStringLiteral("ＭＳゴシック") << 8;
  QTest::newRow("unknown face") << QStringLiteral("Wg") << QStringLiteral("No Such Face") << 12;
}

void TextPainterWindowTest::opaqueTextInTwoColours() {
  QFETCH(QString, text);
  QFETCH(QString, face);
  QFETCH(int, points);
  Bitmap24 bitmap(301, 40);  // odd width: rows carry padding bytes
  bitmap.Fill(kBlack);
  const QByteArray utf8 = text.toUtf8();
  const QByteArray faceUtf8 = face.toUtf8();
  QtTextPainter painter;
  // Both string views point into utf8 and faceUtf8, so these arrays must live until the call
  // returns.
  painter.DrawText(bitmap, 10, 5, std::string_view(utf8.constData(), utf8.size()),
                   FontSpec{std::string_view(faceUtf8.constData(), faceUtf8.size()), points}, kWhite, kBlue);

  // The cell starts at (10, 5) with the background colour.
  QVERIFY(Is(bitmap.Pixel(10, 5), kBlue));
  QVERIFY(Is(bitmap.Pixel(9, 5), kBlack));
  QVERIFY(Is(bitmap.Pixel(10, 4), kBlack));
  int white = 0, blue = 0, cellBottom = 0, cellRight = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Rgb p = bitmap.Pixel(x, y);
      QVERIFY2(Is(p, kBlack) || Is(p, kWhite) || Is(p, kBlue), "a blended colour");
      if (!Is(p, kBlack)) {
        QVERIFY(x >= 10 && y >= 5);
        cellBottom = std::max(cellBottom, y);
        cellRight = std::max(cellRight, x);
      }
      white += Is(p, kWhite);
      blue += Is(p, kBlue);
    }
  }
  QVERIFY(white > 10);
  QVERIFY(blue > white);
  // Point sizes at 96 dots per inch: 8 to 12 points are 10 to 20 pixels high.
  QVERIFY2(cellBottom - 5 + 1 >= points && cellBottom - 5 + 1 <= 2 * points, qPrintable(QString::number(cellBottom)));
  // The product is taken before the integer division: five characters at 9 points give 45 / 3 =
  // 15, so the cell must reach beyond column 25.
  QVERIFY(cellRight > 10 + text.size() * points / 3);
  // Row padding untouched.
  for (int y = 0; y < bitmap.Height(); ++y) QCOMPARE(bitmap.Row(y)[3 * bitmap.Width()], std::uint8_t{0});
}

void TextPainterWindowTest::clippedAtTheEdges() {
  QtTextPainter painter;
  // At (-5, -3) and (45, 15) part of the cell covers the bitmap, at (200, 200) none of it does.
  // The clamped probes are (0, 0), (45, 15) and (49, 19): the first two must have changed, the
  // last must still be black.
  for (auto [x, y] : {std::pair{-5, -3}, std::pair{45, 15}, std::pair{200, 200}}) {
    Bitmap24 bitmap(50, 20);
    bitmap.Fill(kBlack);
    painter.DrawText(bitmap, x, y, "WWWWWW", FontSpec{"ＭＳゴシック", 9}, kWhite, kBlue);
    const bool inside = x < 50 && y < 20;
    QCOMPARE(Is(bitmap.Pixel(std::clamp(x, 0, 49), std::clamp(y, 0, 19)), kBlack), !inside);
  }
}

// Starts the test with an application object in place before the slots run.
QTEST_MAIN(TextPainterWindowTest)
#include "TextPainterWindowTest.moc"

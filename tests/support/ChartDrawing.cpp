// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChartDrawing.h"

#include <array>
#include <iterator>

namespace tarnwell::test::chart {

namespace {

// 5 x 7 letters, top row first, leftmost point in the highest of 5 bits.
struct Glyph {
  char Letter;
  std::array<std::uint8_t, 7> Rows;
};
// Letters without an entry here, lower case and the space among them, draw nothing in
// Canvas::Text.
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}}, {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'"', {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
};

}  // namespace

// The header's extern declaration gives this constant external linkage; on its own, constexpr
// would keep it private to this file.
constexpr std::string_view kAllGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,:;-+/()'\"?!=%*#<>_";

// Tests each point of the surrounding square against the radius. With r = 0 a centre on whole
// numbers inks one point, a centre between points none.
void Canvas::Dot(double cx, double cy, double r, std::uint8_t level) {
  for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y)
    for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, level);
}

void Canvas::Line(double x0, double y0, double x1, double y1, int width, std::uint8_t level, int dash) {
  // One step per point along the longer axis leaves no gaps: (0,0) to (10,4) takes n = 10. The
  // minimum of 1 avoids dividing by zero when both ends coincide.
  const int n = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))));
  for (int i = 0; i <= n; ++i)
    if (dash <= 0 || (i / dash) % 2 == 0) Pen(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, width, level);
}

void Canvas::Ring(double cx, double cy, double r, int width, std::uint8_t level, int dash) {
  // About one step per point of circumference, so r = 10 gives 62. The loop stops before n, which
  // would repeat the starting point.
  const int n = std::max(8, static_cast<int>(2 * kPi * r));
  for (int i = 0; i < n; ++i)
    if (dash <= 0 || (i / dash) % 2 == 0)
      Pen(cx + r * std::cos(2 * kPi * i / n), cy + r * std::sin(2 * kPi * i / n), width, level);
}

void Canvas::Text(int x, int y, std::string_view text, int scale, bool clear, std::uint8_t level) {
  // The margin is one `scale` on every side of the letters: the 7 rows end at y + 7 * scale, the
  // white at y + 8 * scale.
  if (clear) Fill(x - scale, y - scale, x + TextWidth(text, scale) + scale, y + 8 * scale, kPaper);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto g = std::find_if(std::begin(kGlyphs), std::end(kGlyphs), [&](const Glyph& c) { return c.Letter == text[i]; });
    if (g == std::end(kGlyphs)) continue;
    // Five columns of letter and one of gap. The place comes from the index, so a skipped letter
    // still leaves its space.
    const int left = x + static_cast<int>(i) * 6 * scale;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->Rows[row] & (0x10 >> col))
          Fill(left + col * scale, y + row * scale, left + (col + 1) * scale, y + (row + 1) * scale, level);
  }
}

// Numbers each point by its level band and lets Edges ink the changes. With step 4, 1011 and 1013
// fall in bands 252 and 253, and the line between them stands for 253 * 4 = 1012. Rounding down,
// not towards zero, keeps a line at zero: -1 and 1 become bands -1 and 0.
void Contours(Canvas& c, const Field& f, double step, int boldEvery, std::uint8_t level, int dash) {
  Edges(c, [&](int x, int y) { return static_cast<int>(std::floor(f.At(x, y) / step)); }, boldEvery, level, dash);
}

void Outline(Canvas& c, const Field& f, bool bold, std::uint8_t level) {
  // Only bands 0 and 1 exist, and zero itself counts as outside. A `boldEvery` of 1 thickens the
  // whole line, 0 none of it.
  Edges(c, [&](int x, int y) { return f.At(x, y) > 0 ? 1 : 0; }, bold ? 1 : 0, level);
}

// Draw the contours first: each label whitens its surroundings, and lines drawn later would run
// through the number.
void LabelContours(Canvas& c, const Field& f, double step, int y, int gap, int scale, const Field* mask) {
  // Lets the very first crossing pass the distance test below.
  int last = -gap;
  for (int x = gap / 2; x < c.W() - gap / 2; ++x) {
    const double a = std::floor(f.At(x, y) / step), b = std::floor(f.At(x + 1, y) / step);
    if (a == b || x - last < gap || (mask && mask->At(x, y) > 0)) continue;
    // The higher band's lower limit is the value of the line crossed, whichever way the field
    // slopes. Labels are whole numbers, so a fractional step gets rounded.
    const std::string text = std::to_string(static_cast<int>(std::lround(std::max(a, b) * step)));
    c.Text(x - Canvas::TextWidth(text, scale) / 2, y - 3 * scale, text, scale);
    last = x;
  }
}

Noise::Noise(double seed, int octaves) {
  double amplitude = 1, frequency = 3, total = 0;
  for (int o = 0; o < octaves; ++o, amplitude *= 0.55, frequency *= 2.2)
    for (int k = 0; k < 3; ++k) {
      // Three directions about 120 degrees apart, turned a little further for each octave so that
      // the waves don't line up.
      const double a = seed + 2.1 * k + 0.7 * o;
      waves_.push_back({frequency * std::cos(a), frequency * std::sin(a), seed * (k + 1) + o, amplitude});
      total += amplitude;
    }
  // Bounds the result at 1.8 either way; the waves seldom peak together, so it mostly stays nearer
  // 1. `octaves` must be at least 1, or `total` is zero here.
  scale_ = 1.8 / total;
}

Field LandField(const Canvas& c, double seed, double east) {
  const double side = c.Side(), w = c.W();
  // Capturing by reference is fine because Field evaluates the formula in its constructor and
  // keeps only the numbers.
  return Field(c.W(), c.H(), [&](double x, double y) {
    const double u = x / side, v = y / side;
    return 0.55 * std::sin(2.1 * u + 0.7 + seed) + 0.45 * std::sin(3.3 * v + 1.9 * u + 2 * seed) +
           0.25 * std::sin(7.0 * u - 4.0 * v + seed) + 0.12 * std::sin(15 * u + 11 * v + 3 * seed) + east * (x / w - 0.5) - 0.35;
  });
}

void Coast(Canvas& c, const Field& land, int every) {
  // Every second dotted column is shifted down by half the spacing. With `every` = 4, columns 0
  // and 8 have dots in rows 0, 4, 8 and column 4 in rows 2, 6, 10.
  c.Paint([&](int x, int y) { return land.At(x, y) > 0 && x % every == 0 && y % every == (x / every % 2) * (every / 2) ? kLandDot : -1; });
  Outline(c, land, true);
}

namespace {

std::string Degrees(int value, char positive, char negative) {
  return std::to_string(std::abs(value)) + (value == 0 ? std::string() : std::string(1, value < 0 ? negative : positive));
}

}  // namespace

void LatLonGrid(Canvas& c, int west, int east, int north, int south, int step, bool mercator, std::uint8_t level, int dash,
                int labelLeft) {
  // Mercator height is ln(tan(45 degrees + lat / 2)), so latitudes must stay short of the poles.
  // From 60N to the equator, 30N lands 0.58 of the way down instead of half way.
  auto m = [&](double lat) { return mercator ? std::log(std::tan(kPi / 4 + lat * kPi / 360)) : lat; };
  const double w = c.W() - 1, h = c.H() - 1;
  // Starts one step inside and stops before `east`, so no line falls on the page's edge; the
  // parallels do the same.
  for (int lon = west + step; lon < east; lon += step) {
    const double x = (lon - west) * w / (east - west);
    c.Line(x, 0, x, h, 1, level, dash);
    c.Text(static_cast<int>(x) + 3, c.H() - 14, Degrees(lon, 'E', 'W'), 1);
  }
  for (int lat = north - step; lat > south; lat -= step) {
    const double y = (m(north) - m(lat)) * h / (m(north) - m(south));
    c.Line(0, y, w, y, 1, level, dash);
    c.Text(labelLeft, static_cast<int>(y) + 3, Degrees(lat, 'N', 'S'), 1);
  }
}

void PolarGrid(Canvas& c, double poleX, double poleY, double radius, int lonStep, double turnDeg) {
  // Distance to the farthest corner, so meridians cross the whole page even with the pole outside
  // it; Canvas drops the excess.
  const double reach = std::hypot(std::max(poleX, c.W() - poleX), std::max(poleY, c.H() - poleY));
  for (int lat = 80; lat >= 0; lat -= 10) {
    // Half the angle from the pole: the equator gives tan 45 = 1, hence `radius` itself, and 60N
    // gives 0.27 of it.
    const double r = radius * std::tan((90 - lat) * kPi / 360);
    c.Ring(poleX, poleY, r, 1, kGrid, 2);
    c.Text(static_cast<int>(poleX) + 4, static_cast<int>(poleY + r) - 10, Degrees(lat, 'N', 'S'), 1);
  }
  // Meridians start at the 80 degree circle, so they don't clot at the pole, and carry their
  // labels at 50 degrees.
  const double first = radius * std::tan(10 * kPi / 360), labelAt = radius * std::tan(40 * kPi / 360);
  for (int lon = 0; lon < 360; lon += lonStep) {
    // Angle 0 points down the page and growing angles turn towards the right, so with `turnDeg` 0
    // the Greenwich meridian runs straight down.
    const double a = (lon + turnDeg) * kPi / 180, sx = std::sin(a), sy = std::cos(a);
    c.Line(poleX + first * sx, poleY + first * sy, poleX + reach * sx, poleY + reach * sy, 1, kGrid, 2);
    c.Text(static_cast<int>(poleX + labelAt * sx) + 3, static_cast<int>(poleY + labelAt * sy),
           Degrees(lon > 180 ? lon - 360 : lon, 'E', 'W'), 1);
  }
}

void TitleBlock(Canvas& c, const std::vector<std::string>& lines, int scale, Corner corner, int inset) {
  int width = 0, height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Must match the size chosen in the drawing loop below, or the text won't fit the measured
    // box.
    const int s = i == 0 ? scale : std::max(1, scale - 1);
    width = std::max(width, Canvas::TextWidth(lines[i], s));
    height += 10 * s;
  }
  // Two lines at scale 3 need 30 + 20 rows; with a pad of 6 the box is 60 high.
  const int pad = scale + 3, boxW = width + 2 * pad, boxH = height + 2 * pad - 2;
  const int x = corner == Corner::TopLeft || corner == Corner::BottomLeft ? inset : c.W() - inset - boxW;
  const int y = corner == Corner::TopLeft || corner == Corner::TopRight ? inset : c.H() - inset - boxH;
  c.Fill(x, y, x + boxW, y + boxH, kPaper);
  c.Frame(x, y, x + boxW, y + boxH, 2);
  int ty = y + pad;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int s = i == 0 ? scale : std::max(1, scale - 1);
    c.Text(x + pad, ty, lines[i], s, false);
    ty += 10 * s;
  }
}

int TitleScale(const Canvas& c) { return std::max(1, static_cast<int>(c.Side() / 180)); }

void PageFrame(Canvas& c) { c.Frame(0, 0, c.W(), c.H(), std::max(2, static_cast<int>(c.Side() / 200))); }

// (sx, sy) should have length 1. Feathers are the shaft's direction turned by 60 degrees, 0.4 of
// its length, set 3 points apart from the tip back: with length 20, three start at 20, 17 and 14.
void WindBarb(Canvas& c, double x, double y, double sx, double sy, int feathers, double length) {
  const double ex = x + sx * length, ey = y + sy * length, fx = sx * 0.5 - sy * 0.87, fy = sy * 0.5 + sx * 0.87;
  c.Line(x, y, ex, ey);
  for (int i = 0; i < feathers; ++i)
    c.Line(ex - sx * 3 * i, ey - sy * 3 * i, ex - sx * 3 * i + fx * length * 0.4, ey - sy * 3 * i + fy * length * 0.4);
}

}  // namespace tarnwell::test::chart

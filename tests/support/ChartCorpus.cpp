// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChartCorpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::test {

namespace {

constexpr std::uint8_t kInk = 10;
constexpr std::uint8_t kPaper = 255;
constexpr std::uint8_t kGrid = 110;
constexpr std::uint8_t kLandDot = 90;
constexpr double kPi = 3.14159265358979323846;
constexpr int kFieldShift = 2;  // smooth fields are worked out every 4th point

// 5 x 7 letters, top row first, leftmost point in the highest of 5 bits.
struct Glyph {
  char Letter;
  std::array<std::uint8_t, 7> Rows;
};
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
constexpr std::string_view kAllGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,:;-+/()'\"?!=%*#<>_";

// Fixed constants and plain integer arithmetic: the same numbers from every
// compiler and library, unlike the standard distributions.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : state_(seed * 2 + 1) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<std::uint32_t>(n)) : 0; }
  double Unit() { return Next() / 2147483648.0; }  // [0, 1)

 private:
  std::uint64_t state_;
};

// The page being drawn. Whatever falls outside it is dropped, so every chart
// can be drawn at any size down to a single point without checks of its own.
class Canvas {
 public:
  Canvas(int width, int height) {
    image_.Width = std::max(0, width);
    image_.Height = std::max(0, height);
    image_.Levels.assign(static_cast<std::size_t>(image_.Width) * image_.Height, kPaper);
  }
  int W() const { return image_.Width; }
  int H() const { return image_.Height; }
  // Symbols follow the smaller side, so a short test page keeps the look.
  double Side() const { return std::max(1, std::min(W(), H())); }
  void Set(int x, int y, std::uint8_t level) {
    if (x >= 0 && y >= 0 && x < W() && y < H()) image_.Levels[static_cast<std::size_t>(y) * W() + x] = level;
  }
  void Fill(int x0, int y0, int x1, int y1, std::uint8_t level) {
    for (int y = std::max(y0, 0); y < std::min(y1, H()); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, W()); ++x) image_.Levels[static_cast<std::size_t>(y) * W() + x] = level;
  }
  void Frame(int x0, int y0, int x1, int y1, int t, std::uint8_t level = kInk) {
    Fill(x0, y0, x1, y0 + t, level);
    Fill(x0, y1 - t, x1, y1, level);
    Fill(x0, y0, x0 + t, y1, level);
    Fill(x1 - t, y0, x1, y1, level);
  }
  void Dot(double cx, double cy, double r, std::uint8_t level = kInk) {
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y)
      for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, level);
  }
  // A square pen `width` points across centred on (x, y).
  void Pen(double x, double y, int width, std::uint8_t level) {
    const int px = static_cast<int>(std::floor(x + 0.5 - 0.5 * (width - 1)));
    const int py = static_cast<int>(std::floor(y + 0.5 - 0.5 * (width - 1)));
    Fill(px, py, px + width, py + width, level);
  }
  // `dash` > 0 leaves out every other run of that many points: dotted grids.
  void Line(double x0, double y0, double x1, double y1, int width = 1, std::uint8_t level = kInk, int dash = 0) {
    const int n = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))));
    for (int i = 0; i <= n; ++i)
      if (dash <= 0 || (i / dash) % 2 == 0) Pen(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, width, level);
  }
  void Ring(double cx, double cy, double r, int width = 1, std::uint8_t level = kInk, int dash = 0) {
    const int n = std::max(8, static_cast<int>(2 * kPi * r));
    for (int i = 0; i < n; ++i)
      if (dash <= 0 || (i / dash) % 2 == 0)
        Pen(cx + r * std::cos(2 * kPi * i / n), cy + r * std::sin(2 * kPi * i / n), width, level);
  }
  static int TextWidth(std::string_view text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }
  // Letters of `scale` points with their top left at (x, y); `clear` whitens
  // round them first, as charts do for labels standing on lines.
  void Text(int x, int y, std::string_view text, int scale, bool clear = true, std::uint8_t level = kInk) {
    if (clear) Fill(x - scale, y - scale, x + TextWidth(text, scale) + scale, y + 8 * scale, kPaper);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto g = std::find_if(std::begin(kGlyphs), std::end(kGlyphs), [&](const Glyph& c) { return c.Letter == text[i]; });
      if (g == std::end(kGlyphs)) continue;
      const int left = x + static_cast<int>(i) * 6 * scale;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g->Rows[row] & (0x10 >> col))
            Fill(left + col * scale, y + row * scale, left + (col + 1) * scale, y + (row + 1) * scale, level);
    }
  }
  // The level of every point from `f(x, y)`; a negative answer leaves it.
  template <class F>
  void Paint(F f) {
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < W(); ++x)
        if (const int v = f(x, y); v >= 0)
          image_.Levels[static_cast<std::size_t>(y) * W() + x] = static_cast<std::uint8_t>(std::min(v, 255));
  }
  FaxImage Take() { return std::move(image_); }

 private:
  FaxImage image_;
};

// A smooth quantity over the page, worked out every 2^shift points and
// filled in linearly between when asked: the formulas then cost a sixteenth
// (or less), and no page-sized table is needed.
class Field {
 public:
  template <class F>
  Field(int width, int height, F f, int shift = kFieldShift)
      : width_(std::max(1, width)), height_(std::max(1, height)), shift_(shift),
        across_((width_ >> shift) + 2), grid_(static_cast<std::size_t>(across_) * ((height_ >> shift) + 2)) {
    for (std::size_t i = 0; i < grid_.size(); ++i) {
      const int gx = static_cast<int>(i) % across_, gy = static_cast<int>(i) / across_;
      grid_[i] = f(static_cast<double>(gx << shift), static_cast<double>(gy << shift));
    }
  }
  double At(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const int mask = (1 << shift_) - 1;
    const double fx = (x & mask) / double(mask + 1), fy = (y & mask) / double(mask + 1);
    const double* g = &grid_[static_cast<std::size_t>(y >> shift_) * across_ + (x >> shift_)];
    const double top = g[0] + (g[1] - g[0]) * fx, bottom = g[across_] + (g[across_ + 1] - g[across_]) * fx;
    return top + (bottom - top) * fy;
  }

 private:
  int width_, height_, shift_, across_;
  std::vector<double> grid_;
};

// Ink where `band` differs between neighbouring points; bands whose upper
// number is a multiple of `boldEvery` two points wide; `dash` > 0 dashes.
template <class B>
void Edges(Canvas& c, B band, int boldEvery, std::uint8_t level = kInk, int dash = 0) {
  std::vector<int> row(static_cast<std::size_t>(c.W())), below(row.size());
  for (int x = 0; x < c.W(); ++x) row[x] = band(x, 0);
  for (int y = 0; y < c.H(); ++y) {
    for (int x = 0; x < c.W(); ++x) below[x] = y + 1 < c.H() ? band(x, y + 1) : row[x];
    for (int x = 0; x < c.W(); ++x) {
      const int b = row[x], r = x + 1 < c.W() ? row[x + 1] : b, d = below[x];
      if ((b == r && b == d) || (dash > 0 && ((x + y) / dash) % 2 == 1)) continue;
      c.Set(x, y, level);
      if (boldEvery > 0 && std::max({b, r, d}) % boldEvery == 0) {
        c.Set(x + 1, y, level);
        c.Set(x, y + 1, level);
      }
    }
    row.swap(below);
  }
}

void Contours(Canvas& c, const Field& f, double step, int boldEvery, std::uint8_t level = kInk, int dash = 0) {
  Edges(c, [&](int x, int y) { return static_cast<int>(std::floor(f.At(x, y) / step)); }, boldEvery, level, dash);
}

// The line where `f` passes zero: coasts, outlines of areas.
void Outline(Canvas& c, const Field& f, bool bold, std::uint8_t level = kInk) {
  Edges(c, [&](int x, int y) { return f.At(x, y) > 0 ? 1 : 0; }, bold ? 1 : 0, level);
}

// Rings `spacing` apart round (cx, cy), `width` points wide.
bool OnRing(double x, double y, double cx, double cy, double spacing, double width) {
  const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
  return r - std::floor(r / spacing) * spacing < width;
}

// Values where the level lines cross row `y`, `gap` points apart at least,
// none where `mask` is above zero (labels belong on the sea).
void LabelContours(Canvas& c, const Field& f, double step, int y, int gap, int scale, const Field* mask = nullptr) {
  int last = -gap;
  for (int x = gap / 2; x < c.W() - gap / 2; ++x) {
    const double a = std::floor(f.At(x, y) / step), b = std::floor(f.At(x + 1, y) / step);
    if (a == b || x - last < gap || (mask && mask->At(x, y) > 0)) continue;
    const std::string text = std::to_string(static_cast<int>(std::lround(std::max(a, b) * step)));
    c.Text(x - Canvas::TextWidth(text, scale) / 2, y - 3 * scale, text, scale);
    last = x;
  }
}

// Smooth pseudo-noise of about -1..1: octaves of sinusoids along fixed
// directions, in units of the smaller side; `seed` picks the directions.
class Noise {
 public:
  Noise(double seed, int octaves) {
    double amplitude = 1, frequency = 3, total = 0;
    for (int o = 0; o < octaves; ++o, amplitude *= 0.55, frequency *= 2.2)
      for (int k = 0; k < 3; ++k) {
        const double a = seed + 2.1 * k + 0.7 * o;
        waves_.push_back({frequency * std::cos(a), frequency * std::sin(a), seed * (k + 1) + o, amplitude});
        total += amplitude;
      }
    scale_ = 1.8 / total;
  }
  double operator()(double u, double v) const {
    double sum = 0;
    for (const Wave& w : waves_) sum += w.Amplitude * std::sin(w.Fu * u + w.Fv * v + w.Phase);
    return sum * scale_;
  }

 private:
  struct Wave {
    double Fu, Fv, Phase, Amplitude;
  };
  std::vector<Wave> waves_;
  double scale_ = 0;
};

double Smooth(double from, double to, double x) {
  const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Land where above zero: a few long waves so the coast wanders; `seed`
// moves them, `east` puts more land towards the right.
Field LandField(const Canvas& c, double seed, double east) {
  const double side = c.Side(), w = c.W();
  return Field(c.W(), c.H(), [&](double x, double y) {
    const double u = x / side, v = y / side;
    return 0.55 * std::sin(2.1 * u + 0.7 + seed) + 0.45 * std::sin(3.3 * v + 1.9 * u + 2 * seed) +
           0.25 * std::sin(7.0 * u - 4.0 * v + seed) + 0.12 * std::sin(15 * u + 11 * v + 3 * seed) + east * (x / w - 0.5) - 0.35;
  });
}

// Land stippled like the printed charts, the coast two points wide.
void Coast(Canvas& c, const Field& land, int every = 4) {
  c.Paint([&](int x, int y) { return land.At(x, y) > 0 && x % every == 0 && y % every == (x / every % 2) * (every / 2) ? kLandDot : -1; });
  Outline(c, land, true);
}

std::string Degrees(int value, char positive, char negative) {
  return std::to_string(std::abs(value)) + (value == 0 ? std::string() : std::string(1, value < 0 ? negative : positive));
}

// Meridians and parallels labelled at the bottom and left edge; Mercator
// spreads the parallels towards the pole.
void LatLonGrid(Canvas& c, int west, int east, int north, int south, int step, bool mercator, std::uint8_t level = kGrid,
                int dash = 2, int labelLeft = 8) {
  auto m = [&](double lat) { return mercator ? std::log(std::tan(kPi / 4 + lat * kPi / 360)) : lat; };
  const double w = c.W() - 1, h = c.H() - 1;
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

// Polar stereographic grid: meridians converge on the pole at (poleX,
// poleY), parallels are circles round it; `radius` reaches the equator.
void PolarGrid(Canvas& c, double poleX, double poleY, double radius, int lonStep, double turnDeg) {
  const double reach = std::hypot(std::max(poleX, c.W() - poleX), std::max(poleY, c.H() - poleY));
  for (int lat = 80; lat >= 0; lat -= 10) {
    const double r = radius * std::tan((90 - lat) * kPi / 360);
    c.Ring(poleX, poleY, r, 1, kGrid, 2);
    c.Text(static_cast<int>(poleX) + 4, static_cast<int>(poleY + r) - 10, Degrees(lat, 'N', 'S'), 1);
  }
  const double first = radius * std::tan(10 * kPi / 360), labelAt = radius * std::tan(40 * kPi / 360);
  for (int lon = 0; lon < 360; lon += lonStep) {
    const double a = (lon + turnDeg) * kPi / 180, sx = std::sin(a), sy = std::cos(a);
    c.Line(poleX + first * sx, poleY + first * sy, poleX + reach * sx, poleY + reach * sy, 1, kGrid, 2);
    c.Text(static_cast<int>(poleX + labelAt * sx) + 3, static_cast<int>(poleY + labelAt * sy),
           Degrees(lon > 180 ? lon - 360 : lon, 'E', 'W'), 1);
  }
}

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// A boxed title, first line larger, like the legend box of a chart.
void TitleBlock(Canvas& c, const std::vector<std::string>& lines, int scale, Corner corner, int inset = 12) {
  int width = 0, height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int s = i == 0 ? scale : std::max(1, scale - 1);
    width = std::max(width, Canvas::TextWidth(lines[i], s));
    height += 10 * s;
  }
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

// Thin lines `spacing` points apart at `angleDeg` from the horizontal
// (positive rises to the right), where `inside(x, y)` says so. One point per
// row (per column when flatter than 45 degrees), so every line weighs the same.
template <class F>
void Hatch(Canvas& c, double angleDeg, double spacing, F inside) {
  const double a = angleDeg * kPi / 180, sa = std::sin(a), ca = std::cos(a);
  const bool steep = std::abs(sa) >= std::abs(ca);
  const double slope = steep ? ca / sa : sa / ca, period = spacing / std::abs(steep ? sa : ca);
  c.Paint([&](int x, int y) {
    const double t = steep ? x + y * slope : y + x * slope;
    return t - std::floor(t / period) * period < 1.0 && inside(x, y) ? kInk : -1;
  });
}

// ---- surface analyses ------------------------------------------------------

struct Centre {
  double X, Y;    // share of the width and height
  double Amount;  // hPa above or below the surroundings
  double Spread;  // share of the smaller side
};

Field PressureField(const Canvas& c, const std::vector<Centre>& centres, double seed) {
  const double w = c.W(), h = c.H(), side = c.Side();
  return Field(c.W(), c.H(), [&](double x, double y) {
    double p = 1012 + 6 * (y / h - 0.5) + 5 * std::sin(x / side * 1.4 + seed);
    for (const Centre& k : centres) {
      const double dx = x - k.X * w, dy = y - k.Y * h, s = k.Spread * side;
      p += k.Amount * std::exp(-(dx * dx + dy * dy) / (2 * s * s));
    }
    return p;
  });
}

enum class FrontKind { Cold, Warm, Occluded, Stationary };
struct Front {
  double X, Y;      // start, share of the width and height
  double AngleDeg;  // heading from the horizontal, positive rising to the right
  double Length;    // share of the page diagonal, cut short near the edge
  double Bend;      // sideways bow, share of the smaller side
  FrontKind Kind;
};

// A filled triangle or half disc standing on the front at (x, y) and
// pointing along (nx, ny), the way the front moves.
void FrontSymbol(Canvas& c, double x, double y, double nx, double ny, double size, bool triangle) {
  const int reach = static_cast<int>(std::ceil(1.3 * size));
  for (int py = static_cast<int>(y) - reach; py <= static_cast<int>(y) + reach; ++py)
    for (int px = static_cast<int>(x) - reach; px <= static_cast<int>(x) + reach; ++px) {
      const double along = (px - x) * -ny + (py - y) * nx, out = (px - x) * nx + (py - y) * ny;
      const bool in = triangle ? out >= -1 && out <= 1.1 * size && std::abs(along) <= size * (1 - out / (1.1 * size))
                               : out >= -1 && along * along + out * out <= 0.64 * size * size;
      if (in) c.Set(px, py, kInk);
    }
}

// The front as a bold line with its symbols on the side it moves to; an
// occluded front alternates both on one side, a stationary one changes side.
void DrawFront(Canvas& c, const Front& f) {
  const double side = c.Side(), length = f.Length * std::hypot(c.W(), c.H());
  const double a = f.AngleDeg * kPi / 180, dx = std::cos(a), dy = -std::sin(a);
  const double size = std::max(3.0, 0.026 * side), spacing = std::max(12.0, 0.1 * side);
  const int steps = std::max(2, static_cast<int>(length));
  double px = f.X * c.W(), py = f.Y * c.H(), along = 0, next = spacing / 2;
  for (int i = 1, mark = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps, off = f.Bend * side * std::sin(kPi * t);
    const double x = f.X * c.W() + dx * length * t - dy * off, y = f.Y * c.H() + dy * length * t + dx * off;
    if (x < 4 || y < 4 || x > c.W() - 5 || y > c.H() - 5) break;
    c.Line(px, py, x, y, 3);
    const double step = std::max(1e-9, std::hypot(x - px, y - py));
    along += step;
    if (along >= next) {
      next += spacing;
      const double flip = f.Kind == FrontKind::Stationary && mark % 2 == 1 ? -1 : 1;
      const bool triangle = f.Kind == FrontKind::Cold || (f.Kind != FrontKind::Warm && mark % 2 == 0);
      FrontSymbol(c, x, y, flip * (y - py) / step, flip * -(x - px) / step, size, triangle);
      ++mark;
    }
    px = x;
    py = y;
  }
}

// A shaft from (x, y) along (sx, sy), towards where the wind comes from,
// with a feather for every ten knots at its far end.
void WindBarb(Canvas& c, double x, double y, double sx, double sy, int feathers, double length) {
  const double ex = x + sx * length, ey = y + sy * length, fx = sx * 0.5 - sy * 0.87, fy = sy * 0.5 + sx * 0.87;
  c.Line(x, y, ex, ey);
  for (int i = 0; i < feathers; ++i)
    c.Line(ex - sx * 3 * i, ey - sy * 3 * i, ex - sx * 3 * i + fx * length * 0.4, ey - sy * 3 * i + fy * length * 0.4);
}

// A station model: circle shaded by cloud amount, wind barb, temperature
// and pressure beside it.
void StationPlot(Canvas& c, double x, double y, Lcg& rng) {
  const int cover = rng.Below(5), feathers = rng.Below(5);
  const double from = rng.Below(36) * 10 * kPi / 180, sx = std::sin(from), sy = -std::cos(from);
  const std::string temperature = std::to_string(rng.Below(30) - 8), pressure = std::to_string(100 + rng.Below(900));
  c.Text(static_cast<int>(x) - Canvas::TextWidth(temperature, 1) - 5, static_cast<int>(y) - 10, temperature, 1);
  c.Text(static_cast<int>(x) + 6, static_cast<int>(y) - 10, pressure, 1);
  c.Dot(x, y, 4.5, kPaper);
  WindBarb(c, x + sx * 3.5, y + sy * 3.5, sx, sy, feathers, 16);
  c.Ring(x, y, 3.5);
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = cover >= 4 ? -3 : 0; dx <= 3 && cover >= 2; ++dx)
      if (dx * dx + dy * dy <= 12) c.Set(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy, kInk);
}

enum class Projection { LatLon, Polar, Mercator };
struct SurfaceSetup {
  Projection Grid;
  double Seed;  // moves coast, background pressure and stations
  std::vector<Centre> Centres;
  std::vector<Front> Fronts;
  std::vector<std::string> Title;
  Corner TitleCorner;
};

void SurfaceAnalysis(Canvas& c, const SurfaceSetup& s) {
  const double w = c.W(), h = c.H();
  if (s.Grid == Projection::Polar) {
    PolarGrid(c, 0.5 * w, -0.8 * h, 3.5 * h, 10, 0);
  } else {
    LatLonGrid(c, -60, 15, 70, 35, 5, s.Grid == Projection::Mercator);
  }
  const Field land = LandField(c, s.Seed, 0.7);
  Coast(c, land);
  const Field p = PressureField(c, s.Centres, s.Seed);
  Contours(c, p, 4, 5);
  for (double row : {0.22, 0.62, 0.88}) LabelContours(c, p, 4, static_cast<int>(row * h), std::max(40, static_cast<int>(c.Side() / 3)), 1);
  Lcg rng(static_cast<std::uint64_t>(s.Seed * 1000));
  for (int i = 0; i < c.W() * c.H() / 9000; ++i) StationPlot(c, 20 + rng.Unit() * (w - 40), 20 + rng.Unit() * (h - 40), rng);
  for (const Front& f : s.Fronts) DrawFront(c, f);
  const int letter = std::max(2, static_cast<int>(c.Side() / 100)), small = std::max(1, letter / 2);
  for (const Centre& k : s.Centres) {
    const int x = static_cast<int>(k.X * w), y = static_cast<int>(k.Y * h);
    const std::string value = std::to_string(static_cast<int>(std::lround(p.At(x, y))));
    c.Text(x - 5 * letter / 2, y - 7 * letter / 2, k.Amount < 0 ? "L" : "H", letter);
    c.Text(x - Canvas::TextWidth(value, small) / 2, y + 5 * letter, value, small);
  }
  TitleBlock(c, s.Title, TitleScale(c), s.TitleCorner);
  PageFrame(c);
}

// An ordinary chart with rain areas hatched at `angleDeg` from the horizontal.
void HatchedAreaChart(Canvas& c, double angleDeg, int variant) {
  const double w = c.W(), h = c.H(), side = c.Side();
  LatLonGrid(c, -50 + 5 * variant, 25 + 5 * variant, 65, 35, 5, false);
  const Field land = LandField(c, 0.9 * variant + 0.4, 0.6);
  Coast(c, land);
  const Field p = PressureField(c, {{0.15 + 0.12 * (variant % 3), 0.45, -18, 0.3}, {0.7, 0.55, 14, 0.4}, {0.5, 0.15, -9, 0.22}}, variant);
  Contours(c, p, 4, 5);
  LabelContours(c, p, 4, static_cast<int>(0.8 * h), std::max(40, static_cast<int>(side / 3)), 1);
  const Field rain(c.W(), c.H(), [&](double x, double y) {
    double inside = -1;
    for (int i = 0; i < 3; ++i) {
      const double u = (x - (0.17 + 0.31 * i + 0.02 * variant) * w) / (0.12 * w);
      const double v = (y - (0.35 + 0.3 * ((i + variant) % 2)) * h) / (0.3 * h);
      inside = std::max(inside, 1 - u * u - v * v + 0.2 * std::sin(x / side * 9 + i + variant) * std::sin(y / side * 7 + i));
    }
    return inside;
  });
  Hatch(c, angleDeg, std::max(4.0, side / 55), [&](int x, int y) { return rain.At(x, y) > 0; });
  Outline(c, rain, true);
  TitleBlock(c, {"SIGNIFICANT WEATHER", "RAIN AREAS HATCHED", "VALID 1800 UTC"}, TitleScale(c),
             variant % 2 ? Corner::TopRight : Corner::TopLeft);
  PageFrame(c);
}

// ---- test patterns -----------------------------------------------------------

void TestPattern(Canvas& c) {
  const int third = std::max(1, c.W() / 3), gap = std::max(2, c.W() / 150), cell = std::max(2, static_cast<int>(c.Side() / 25));
  const double cx = 1.5 * third, cy = c.H() / 2.0;
  c.Paint([&](int x, int y) {
    if (x % third < gap || x >= 3 * third) return -1;  // white gaps keep the panels apart
    if (x < third) {
      const int s = y < c.H() / 2 ? cell : std::max(2, cell / 3);
      return (x / s + y / s) % 2 ? int{kInk} : -1;
    }
    if (x < 2 * third) return OnRing(x, y, cx, cy, 10, 2) ? int{kInk} : -1;
    return (x + y) % 10 == 0 || (x - y + 10 * c.H()) % 10 == 0 ? int{kInk} : -1;
  });
}

// ---- text and tables ---------------------------------------------------------

constexpr const char* kWords[] = {
    "GALE", "WARNING", "WIND", "NORTHWEST", "SOUTHWESTERLY", "VEERING", "BACKING", "SEA", "ROUGH", "VERY", "HIGH",
    "MODERATE", "GOOD", "POOR", "VISIBILITY", "RAIN", "SHOWERS", "FOG", "PATCHES", "LOW", "EXPECTED", "MOVING",
    "SLOWLY", "QUICKLY", "EAST", "NORTH", "FORCE", "LATER", "OCCASIONALLY", "SEVERE", "STORM", "ICING", "SWELL",
    "METRES", "KNOTS", "FRONT", "COLD", "WARM", "SQUALLS", "HAZE", "ZONE", "EXTENDING", "JET", "BECOMING",
    "VARIABLE", "THUNDERY", "WAVES", "OF", "THE", "AND", "IN", "AT", "BY", "FREEZING", "SPRAY"};

// Running bulletin text from a fixed word list, with positions, numbers and
// punctuation between, `length` letters or a little more.
std::string Prose(Lcg& rng, std::size_t length) {
  constexpr const char* kMarks[] = {". ", ", ", "; ", ": ", " - ", "! ", "? ", " = "};
  constexpr int kWordCount = static_cast<int>(std::size(kWords));
  std::string s;
  while (s.size() < length) {
    const int pick = rng.Below(16);
    if (pick == 0) {
      const std::string lon = std::to_string(rng.Below(60));
      s += std::to_string(30 + rng.Below(40)) + "N " + std::string(3 - lon.size(), '0') + lon + "W";
    } else if (pick == 1) {
      s += std::to_string(960 + rng.Below(80)) + "HPA";
    } else if (pick == 2) {
      s += std::string("(") + std::to_string(rng.Below(8) + 1) + "/" + std::to_string(rng.Below(4) + 9) + ")";
    } else if (pick == 3) {
      s += std::string(rng.Below(2) ? "AIR +" : "AIR -") + std::to_string(1 + rng.Below(19)) + "C";
    } else if (pick == 4) {
      s += std::string(rng.Below(2) ? "ICE <" : "CLOUD >") + std::to_string(rng.Below(10) * 10) + "%";
    } else if (pick == 5) {
      s += std::string("'") + kWords[rng.Below(kWordCount)] + "' #" + std::to_string(rng.Below(90) + 10);
    } else {
      s += kWords[rng.Below(kWordCount)];
    }
    s += rng.Below(6) == 0 ? kMarks[rng.Below(8)] : " ";
  }
  return s;
}

std::vector<std::string> Wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines(1);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > columns) lines.emplace_back();
    if (!word.empty()) lines.back() += (lines.back().empty() ? "" : " ") + word;
    start = end + 1;
  }
  return lines;
}

void TextPage(Canvas& c, int scale) {
  Lcg rng(7 + scale);
  const int margin = 4 + 2 * scale, pitch = 10 * scale;
  const std::size_t columns = static_cast<std::size_t>(std::max(1, (c.W() - 2 * margin) / (6 * scale)));
  c.Text(margin, margin, kAllGlyphs, scale, false);
  for (int y = margin + pitch; y + 7 * scale < c.H() - margin; y += pitch / 2) {  // half a line between paragraphs
    for (const std::string& line : Wrap(Prose(rng, columns * 3), columns)) {
      if (y + 7 * scale >= c.H() - margin) break;
      c.Text(margin, y, line, scale, false);
      y += pitch;
    }
  }
}

void Bulletin(Canvas& c) {
  constexpr const char* kAreas[] = {"NORTH RIDGE", "WEST BANK", "GREY DEEP", "OUTER SHOAL", "FAR QUARTER",
                                    "SOUTH JETTY", "ZULU BANK", "EAST HOLLOW", "MID GULF", "CAPE VANTAGE"};
  Lcg rng(11);
  const int big = std::max(1, static_cast<int>(c.Side() / 130)), mid = std::max(1, big - 1), margin = 10;
  c.Text(margin, margin, "WEATHER BULLETIN FOR SHIPPING", big, false);
  int top = margin + 10 * big;
  c.Text(margin, top, "SENT 0530 UTC 14 MAR - NEXT BULLETIN 1130 UTC", mid, false);
  top += 10 * mid;
  c.Fill(margin, top, c.W() - margin, top + 2, kInk);
  top += 8;
  const int columnWidth = (c.W() - 3 * margin) / 2;
  const std::size_t columns = static_cast<std::size_t>(std::max(1, columnWidth / 6));
  c.Fill(margin + columnWidth + margin / 2, top, margin + columnWidth + margin / 2 + 1, c.H() - margin, kInk);
  int x = margin, y = top;
  for (int area = 0;; ++area) {
    const std::vector<std::string> lines = Wrap(Prose(rng, columns * (2 + rng.Below(3))), columns);
    if (y + 10 * mid + 10 > c.H() - margin) {
      if (x != margin) break;
      x = 2 * margin + columnWidth;
      y = top;
    }
    c.Text(x, y, kAreas[area % 10], mid, false);
    y += 10 * mid;
    for (std::size_t i = 0; i < lines.size() && y + 8 <= c.H() - margin; ++i, y += 10) c.Text(x, y, lines[i], 1, false);
    y += 6;
  }
}

std::string CellValue(int column, Lcg& rng) {
  auto number = [&](int whole, int places) {
    std::string s = std::to_string(whole);
    return std::string(std::max(0, places - static_cast<int>(s.size())), '0') + s;
  };
  switch (column) {
    case 0: {  // a call sign
      std::string sign;
      for (int i = 0; i < 3; ++i) sign += static_cast<char>('A' + rng.Below(26));
      return sign + static_cast<char>('0' + rng.Below(10));
    }
    case 1: return number(30 + rng.Below(40), 2) + "." + number(rng.Below(10), 1) + "N";
    case 2: return number(rng.Below(60), 3) + "." + number(rng.Below(10), 1) + "W";
    case 3: return std::to_string(980 + rng.Below(50)) + "." + number(rng.Below(10), 1);
    case 4: return number(rng.Below(36) * 10, 3);
    case 5: return std::to_string(rng.Below(45));
    case 6:
    case 7: return std::to_string(rng.Below(25) - 4) + "." + number(rng.Below(10), 1);
    case 8: return std::to_string(rng.Below(30));
    default: return std::to_string(rng.Below(9)) + "." + number(rng.Below(10), 1);
  }
}

// Ship reports in ruled tables side by side, as many as fill the width,
// numbers set to the right; a double rule under the heads.
void ReportTable(Canvas& c) {
  constexpr const char* kHeads[] = {"SHIP", "LAT", "LON", "PRES", "DIR", "KT", "AIR", "SEA", "VIS", "WAVE"};
  constexpr int kColumns = 10, kRow = 12, kGap = 16, kMargin = 10;
  Lcg rng(23);
  const int tables = std::max(1, (c.W() - 2 * kMargin + kGap) / (kColumns * 40 + kGap));
  const int cell = std::max(40, (c.W() - 2 * kMargin - (tables - 1) * kGap) / (tables * kColumns));
  const int scale = TitleScale(c), top = 16 + 10 * scale, rows = std::max(0, (c.H() - top - 6) / kRow);
  c.Text(kMargin, 8, "SHIP REPORTS 1200 UTC - PRESSURE HPA, WIND KT, TEMPERATURE C, WAVES M", scale, false);
  for (int t = 0, left = kMargin; t < tables; ++t, left += kColumns * cell + kGap) {
    for (int r = 0; r <= rows; ++r) c.Fill(left, top + r * kRow, left + kColumns * cell + 1, top + r * kRow + 1, kInk);
    c.Fill(left, top + kRow + 2, left + kColumns * cell + 1, top + kRow + 3, kInk);
    for (int k = 0; k <= kColumns; ++k) c.Fill(left + k * cell, top, left + k * cell + 1, top + rows * kRow + 1, kInk);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < kColumns; ++k) {
        const std::string text = r == 0 ? kHeads[k] : CellValue(k, rng);
        c.Text(left + (k + 1) * cell - 3 - Canvas::TextWidth(text, 1), top + r * kRow + (r == 0 ? 3 : 4), text, 1, false);
      }
  }
}

// ---- shaded pictures ---------------------------------------------------------

void Satellite(Canvas& c, double seed, bool grid) {
  const double side = c.Side(), widthInSides = c.W() / side;
  const Field land = LandField(c, seed, 0.9);
  const Noise rough(seed + 3, 3), billows(seed, 5), streaks(seed + 9, 3);
  // Cloud has no detail finer than about 36 points at 400 rows: every 8th point will do.
  const Field texture(c.W(), c.H(), [&](double x, double y) { return rough(x / side, y / side); }, 3);
  const Field cloud(c.W(), c.H(), [&](double x, double y) {
    const double u = x / side, v = y / side;
    double amount = 0.5 * billows(u, v) - 0.1;
    for (int i = 0; i < 2; ++i) {  // two cyclones with spiral cloud arms
      const double du = u - widthInSides * (0.28 + 0.42 * i), dv = v - (0.4 + 0.2 * i), r = std::max(0.05, std::hypot(du, dv));
      amount += 1.3 * (0.5 + 0.5 * std::cos(2 * std::atan2(dv, du) - 3.5 * std::log(r) + seed + i)) * std::exp(-r / 0.4);
    }
    const double band = v - 0.75 * c.H() / side - 0.2 * std::sin(u * 1.1 + seed);  // a frontal cloud band
    amount += 0.9 * std::exp(-band * band / 0.008) * (0.6 + 0.4 * streaks(u, v));
    return Smooth(0.2, 0.9, amount);
  }, 3);
  // The ground per point, so the coast stays sharp under thin cloud.
  c.Paint([&](int x, int y) {
    const double t = texture.At(x, y), ground = land.At(x, y) > 0 ? 105 + 20 * t : 22 + 8 * t;
    return static_cast<int>(std::clamp(ground + (238 + 12 * t - ground) * cloud.At(x, y), 0.0, 255.0));
  });
  if (!grid) return;
  Outline(c, land, false, 200);
  LatLonGrid(c, -70, 20, 75, 30, 10, false, 225, 0);
}

// Grey steps with their names in a framed row near the bottom right.
void Legend(Canvas& c, const std::vector<std::pair<std::uint8_t, std::string>>& steps, const std::string& heading) {
  constexpr int kBox = 10;
  int width = Canvas::TextWidth(heading, 1) + 12;
  for (const auto& step : steps) width += 2 * kBox + 14 + Canvas::TextWidth(step.second, 1);
  int x = c.W() - width - 16;
  const int y = c.H() - kBox - 30;
  c.Fill(x - 6, y - 6, x + width, y + kBox + 6, kPaper);
  c.Frame(x - 6, y - 6, x + width, y + kBox + 6, 1);
  c.Text(x, y + 2, heading, 1, false);
  x += Canvas::TextWidth(heading, 1) + 12;
  for (const auto& [level, name] : steps) {
    c.Fill(x, y, x + 2 * kBox, y + kBox, level);
    c.Frame(x, y, x + 2 * kBox, y + kBox, 1);
    c.Text(x + 2 * kBox + 4, y + 2, name, 1, false);
    x += 2 * kBox + 14 + Canvas::TextWidth(name, 1);
  }
}

void WaveHeights(Canvas& c) {
  constexpr std::uint8_t kShades[] = {255, 228, 200, 172, 144, 116, 88};
  const double w = c.W(), h = c.H(), side = c.Side();
  const Field land = LandField(c, 2.4, -0.8);
  const Noise swell(1.3, 2);
  const Field wave(c.W(), c.H(), [&](double x, double y) {
    const double a = (x - 0.35 * w) / (0.22 * w), b = (y - 0.55 * h) / (0.45 * h);
    const double d = (x - 0.78 * w) / (0.15 * w), e = (y - 0.3 * h) / (0.4 * h);
    return std::max(0.0, 1.0 + 6.2 * std::exp(-a * a - b * b) + 3.8 * std::exp(-d * d - e * e) + 0.7 * swell(x / side, y / side));
  });
  c.Paint([&](int x, int y) { return int{kShades[std::clamp(static_cast<int>(wave.At(x, y)), 0, 6)]}; });
  Contours(c, wave, 1.0, 0);
  c.Paint([&](int x, int y) { return land.At(x, y) > 0 ? int{kPaper} : -1; });
  Coast(c, land);
  LatLonGrid(c, -40, 20, 60, 30, 5, false);
  for (double row : {0.3, 0.7}) LabelContours(c, wave, 1.0, static_cast<int>(row * h), std::max(40, static_cast<int>(side / 4)), 1, &land);
  Legend(c, {{255, "0-1"}, {228, "1-2"}, {200, "2-3"}, {172, "3-4"}, {144, "4-5"}, {116, "5-6"}, {88, "6+"}}, "WAVE HEIGHT M");
  TitleBlock(c, {"SIGNIFICANT WAVE HEIGHT", "ANALYSIS 0000 UTC", "CONTOURS EVERY 1 M"}, TitleScale(c), Corner::TopLeft);
  PageFrame(c);
}

void SeaIce(Canvas& c) {
  constexpr std::uint8_t kShades[] = {255, 215, 170, 125, 80};
  const double side = c.Side(), poleX = 0.45 * c.W(), poleY = 0.3 * c.H();
  auto fromPole = [&](double x, double y) { return std::hypot(x - poleX, y - poleY) / side; };
  const Field land(c.W(), c.H(), [&](double x, double y) {  // land round the edge of the ice, with bays
    const double u = x / side, v = y / side;
    return 0.35 * std::sin(2.3 * u + 1.1) * std::sin(2.9 * v + 0.4) + 0.2 * std::sin(6 * u - 5 * v) + 0.1 * std::sin(13 * u + 9 * v) +
           0.45 * (fromPole(x, y) - 1.5);
  });
  const Noise floes(4.2, 4);
  const Field ice(c.W(), c.H(), [&](double x, double y) {
    return 10.5 * Smooth(1.3, 0.15, fromPole(x, y) + 0.3 * floes(x / side, y / side));
  });
  auto tenths = [&](int x, int y) {
    const double t = ice.At(x, y);
    return t < 1 ? 0 : t < 4 ? 1 : t < 7 ? 2 : t < 9 ? 3 : 4;
  };
  c.Paint([&](int x, int y) { return int{kShades[tenths(x, y)]}; });
  Edges(c, tenths, 0);
  c.Paint([&](int x, int y) { return land.At(x, y) > 0 ? int{kPaper} : -1; });
  Coast(c, land, 3);
  PolarGrid(c, poleX, poleY, 4 * side, 30, 15);
  Legend(c, {{255, "ICE FREE"}, {215, "1-3/10"}, {170, "4-6/10"}, {125, "7-8/10"}, {80, "9-10/10"}}, "CONCENTRATION");
  TitleBlock(c, {"SEA ICE ANALYSIS", "POLAR STEREOGRAPHIC", "CONCENTRATION IN TENTHS"}, TitleScale(c), Corner::TopRight);
  PageFrame(c);
}

// Sea temperature in grey steps with the wedge that reads them at the left edge.
void SeaTemperature(Canvas& c) {
  constexpr int kSteps = 12;
  const double w = c.W(), h = c.H(), side = c.Side();
  const int wedge = std::max(8, c.W() / 45), left = wedge + 26;
  auto shade = [](int step) { return step * 255 / (kSteps - 1); };
  const Field land = LandField(c, 5.1, 0.5);
  const Noise eddies(2.7, 3);
  const Field sst(c.W(), c.H(), [&](double x, double y) {
    const double tongue = (y - h * (0.75 - 0.35 * x / w)) / (0.12 * h);  // a warm current running north-east
    return 6 + 18 * y / h + 3.5 * eddies(x / side, y / side) + 5 * std::exp(-tongue * tongue);
  });
  auto step = [&](int x, int y) { return std::clamp(static_cast<int>(std::floor((28 - sst.At(x, y)) / 2)), 0, kSteps - 1); };
  c.Paint([&](int x, int y) { return x < left ? -1 : shade(step(x, y)); });
  Edges(c, [&](int x, int y) { return x < left ? -1 : step(x, y) / 2; }, 0);
  c.Paint([&](int x, int y) { return x >= left && land.At(x, y) > 0 ? int{kPaper} : -1; });
  Coast(c, land);
  LatLonGrid(c, -80, -20, 45, 15, 5, false, kGrid, 2, left + 6);
  c.Fill(0, 0, left, c.H(), kPaper);
  for (int i = 0; i < kSteps; ++i) {
    c.Fill(0, i * c.H() / kSteps, wedge, (i + 1) * c.H() / kSteps, static_cast<std::uint8_t>(shade(i)));
    c.Text(wedge + 4, i * c.H() / kSteps + 2, std::to_string(28 - 2 * i), 1, false);
  }
  TitleBlock(c, {"SEA SURFACE TEMPERATURE", "DEGREES C, STEPS OF 2", "ISOTHERMS EVERY 4"}, TitleScale(c), Corner::TopRight);
  c.Frame(left, 0, c.W(), c.H(), 2);
}

// ---- line charts ---------------------------------------------------------------

// 500 hPa heights and dashed isotherms with wind barbs, in a wide black border.
void UpperAirChart(Canvas& c) {
  const double w = c.W(), h = c.H(), side = c.Side();
  const int border = std::max(4, static_cast<int>(side / 14));
  LatLonGrid(c, -80, 10, 70, 30, 10, false);
  const Noise ripple(0.6, 2);
  const Field z(c.W(), c.H(), [&](double x, double y) {  // decametres
    return 552 + 24 * (y / h - 0.5) + 9 * std::sin(2 * kPi * x / (0.55 * w) + 0.8) * (0.6 + 0.4 * y / h) + 2 * ripple(x / side, y / side);
  });
  const Field t(c.W(), c.H(), [&](double x, double y) { return -28 + 14 * y / h + 4 * std::sin(2 * kPi * x / (0.55 * w) + 0.2); });
  Contours(c, t, 5, 0, kInk, 4);
  Contours(c, z, 6, 1);
  for (double row : {0.3, 0.7}) LabelContours(c, z, 6, static_cast<int>(row * h), std::max(40, static_cast<int>(side / 3)), 1);
  const int spacing = std::max(24, static_cast<int>(side / 8));
  for (int y = border + spacing / 2; y < c.H() - border; y += spacing)
    for (int x = border + spacing / 2; x < c.W() - border; x += spacing) {
      const double gx = z.At(x + 4, y) - z.At(x - 4, y), gy = z.At(x, y + 4) - z.At(x, y - 4), g = std::hypot(gx, gy);
      if (g < 1e-6) continue;
      // The wind blows along the height lines, low heights on its left; the shaft points back upwind.
      WindBarb(c, x, y, -gy / g, gx / g, std::clamp(static_cast<int>(g * 3), 1, 5), 14);
    }
  TitleBlock(c, {"500 HPA HEIGHT AND TEMPERATURE", "HEIGHTS IN DAM, ISOTHERMS DASHED", "1200 UTC"}, TitleScale(c), Corner::TopLeft,
             border + 8);
  c.Frame(0, 0, c.W(), c.H(), border);
}

void WindArrows(Canvas& c) {
  const double side = c.Side();
  LatLonGrid(c, -30, 30, 62, 42, 5, false);
  Coast(c, LandField(c, 3.3, -0.4));
  const int spacing = std::max(12, static_cast<int>(side / 13));
  const Noise veer(0.8, 2), gusts(2.9, 2);
  for (int y = spacing / 2 + 4; y < c.H() - 4; y += spacing)
    for (int x = spacing / 2 + 4 + (y / spacing % 2) * spacing / 2; x < c.W() - 4; x += spacing) {
      const double u = x / side, v = y / side, a = (-30 + 7 * veer(u, v)) * kPi / 180;
      const double speed = 0.6 + 0.4 * gusts(u, v), half = spacing * (0.2 + 0.22 * speed);
      const double dx = std::cos(a), dy = -std::sin(a), tipX = x + dx * half, tipY = y + dy * half;
      const int pen = speed > 0.9 ? 2 : 1;
      c.Line(x - dx * half, y - dy * half, tipX, tipY, pen);
      for (double turn : {2.6, -2.6})
        c.Line(tipX, tipY, tipX + 5 * (dx * std::cos(turn) - dy * std::sin(turn)), tipY + 5 * (dx * std::sin(turn) + dy * std::cos(turn)),
               pen);
    }
  TitleBlock(c, {"SURFACE WIND T+24", "ARROWS FLY WITH THE WIND", "THICK: 25 KT OR MORE"}, TitleScale(c), Corner::BottomLeft);
  PageFrame(c);
}

// Lines that follow a flow of eddies in a westerly current, kept about a cell
// apart: each stops where it meets another or closes on itself.
void Streamlines(Canvas& c) {
  struct Eddy {
    double X, Y, Strength;  // positive turns anticlockwise on the page and draws in
  };
  constexpr Eddy kEddies[] = {{0.2, 0.5, 1.0}, {0.48, 0.35, -0.8}, {0.75, 0.6, 1.2}, {0.9, 0.25, -0.6}};
  const double w = c.W(), h = c.H(), side = c.Side();
  auto flow = [&](double x, double y) {
    double u = 0.6, v = 0.25 * std::sin(2 * kPi * x / (0.5 * w));
    for (const Eddy& e : kEddies) {
      const double dx = (x - e.X * w) / side, dy = (y - e.Y * h) / side, r2 = dx * dx + dy * dy;
      const double pull = 0.25 * e.Strength * std::exp(-r2 / 0.3) / (r2 + 0.02);
      u += pull * (dy - 0.3 * dx);
      v += pull * (-dx - 0.3 * dy);
    }
    const double n = std::max(1e-9, std::hypot(u, v));
    return std::pair{u / n, v / n};
  };
  const int cell = std::max(3, static_cast<int>(side / 40)), across = c.W() / cell + 1;
  std::vector<int> owner(static_cast<std::size_t>(across) * (c.H() / cell + 1), -1), entered(owner.size(), 0);
  Lcg rng(31);
  int id = 0;
  for (int sy = cell / 2; sy < c.H(); sy += 3 * cell)
    for (int sx = cell / 2; sx < c.W(); sx += 3 * cell) {
      double x = sx + rng.Below(cell), y = std::min(c.H() - 1, sy + rng.Below(cell));
      std::vector<std::pair<double, double>> points;
      for (int i = 0; i < 4 * (c.W() + c.H()) && x >= 1 && y >= 1 && x <= c.W() - 2 && y <= c.H() - 2; ++i) {
        const std::size_t k = static_cast<std::size_t>(static_cast<int>(y) / cell) * across + static_cast<int>(x) / cell;
        if (owner[k] != -1 && (owner[k] != id || i - entered[k] > 3 * cell)) break;
        if (owner[k] != id) entered[k] = i;
        owner[k] = id;
        points.emplace_back(x, y);
        const auto [dx, dy] = flow(x, y);
        x += dx;
        y += dy;
      }
      ++id;
      if (points.size() < static_cast<std::size_t>(3 * cell)) continue;
      for (const auto& [px, py] : points) c.Set(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)), kInk);
      const auto [mx, my] = points[points.size() / 2];
      const auto [dx, dy] = flow(mx, my);
      for (double turn : {2.6, -2.6})
        c.Line(mx, my, mx + 5 * (dx * std::cos(turn) - dy * std::sin(turn)), my + 5 * (dx * std::sin(turn) + dy * std::cos(turn)));
    }
}

void SparseDots(Canvas& c) {
  Lcg rng(41);
  for (int i = 0; i < 9; ++i) c.Dot(10 + rng.Unit() * (c.W() - 20), 10 + rng.Unit() * (c.H() - 20), 1.0 + rng.Below(3) * 0.6);
  c.Text(c.W() / 2 - 8, c.H() / 2 - 3, "NIL", 1, false);
}

// ---- the corpus ------------------------------------------------------------------

struct Entry {
  std::string Name;
  std::string Description;
  bool Vertical;
  std::function<void(Canvas&)> Draw;
};

void AddSurfaceAnalyses(std::vector<Entry>& e) {
  using enum FrontKind;
  e.push_back({"surface latlon",
               "surface analysis, dotted lat/lon grid, curved isobars, fronts slanted -65, -12 and +55 degrees from the "
               "horizontal with their symbols, station plots, title block",
               true, [](Canvas& c) {
                 SurfaceAnalysis(c, {Projection::LatLon, 1.0,
                                     {{0.22, 0.25, -24, 0.22}, {0.55, 0.7, 16, 0.35}, {0.78, 0.2, -14, 0.18}, {0.4, 0.1, 8, 0.25},
                                      {0.95, 0.8, 10, 0.3}},
                                     {{0.23, 0.3, -65, 0.3, 0.04, Cold}, {0.24, 0.27, -12, 0.25, -0.02, Warm},
                                      {0.77, 0.26, -125, 0.35, 0.05, Cold}},
                                     {"SURFACE ANALYSIS", "0000 UTC 12 FEB", "NORTH ATLANTIC"}, Corner::TopLeft});
               }});
  e.push_back({"surface polar",
               "surface analysis on a polar stereographic grid (meridians converging, parallels curved), fronts slanted "
               "+60, +10, -5 and -45 degrees from the horizontal, station plots, title block",
               true, [](Canvas& c) {
                 SurfaceAnalysis(c, {Projection::Polar, 2.0,
                                     {{0.3, 0.3, -22, 0.25}, {0.65, 0.15, -12, 0.2}, {0.55, 0.8, 14, 0.35}, {0.06, 0.75, 9, 0.3},
                                      {0.9, 0.6, 12, 0.3}},
                                     {{0.31, 0.36, -120, 0.3, 0.04, Cold}, {0.32, 0.32, 10, 0.2, -0.03, Warm},
                                      {0.45, 0.6, -5, 0.45, 0.05, Stationary}, {0.66, 0.2, -45, 0.2, 0.02, Occluded}},
                                     {"SURFACE ANALYSIS", "POLAR STEREOGRAPHIC", "1200 UTC 03 NOV"}, Corner::TopRight});
               }});
  e.push_back({"surface mercator",
               "surface prognosis on a Mercator grid, nearly upright cold front (-80 degrees from the horizontal), fronts "
               "at -30, +45 and -65, isobars, station plots, title block at the bottom",
               true, [](Canvas& c) {
                 SurfaceAnalysis(c, {Projection::Mercator, 3.0,
                                     {{0.3, 0.15, -20, 0.22}, {0.7, 0.3, -16, 0.2}, {0.5, 0.75, 12, 0.35}, {0.92, 0.8, 8, 0.25}},
                                     {{0.31, 0.2, -80, 0.35, 0.02, Cold}, {0.33, 0.17, -30, 0.3, 0.03, Warm},
                                      {0.69, 0.36, -135, 0.3, 0.03, Cold}, {0.7, 0.28, 115, 0.12, 0.0, Occluded}},
                                     {"SURFACE PROGNOSIS T+36", "MERCATOR", "VALID 0600 UTC 21 JUL"}, Corner::BottomLeft});
               }});
}

void AddPatterns(std::vector<Entry>& e) {
  constexpr double kAngles[] = {30, -30, 45, -45, 60, -60};
  for (int i = 0; i < 6; ++i) {
    const std::string angle = std::string(kAngles[i] > 0 ? "+" : "") + std::to_string(static_cast<int>(kAngles[i]));
    e.push_back({"rain hatch " + angle,
                 "surface chart (grid, coast, isobars, title) with rain areas hatched in thin lines at " + angle +
                     " degrees from the horizontal (positive rising to the right)",
                 true, [i, a = kAngles[i]](Canvas& c) { HatchedAreaChart(c, a, i); }});
  }
  auto all = [](int, int) { return true; };
  e.push_back({"hatching +45", "whole page of thin parallel lines at +45 degrees from the horizontal, 8 points apart, nothing else",
               false, [all](Canvas& c) { Hatch(c, 45, 8, all); }});
  e.push_back({"hatching +63",
               "whole page of thin parallel lines at +63.4 degrees from the horizontal (two rows per point), 7 points apart",
               false, [all](Canvas& c) { Hatch(c, std::atan(2.0) * 180 / kPi, 7, all); }});
  e.push_back({"hatching -30", "whole page of thin parallel lines at -30 degrees from the horizontal, 9 points apart, nothing else",
               false, [all](Canvas& c) { Hatch(c, -30, 9, all); }});
  e.push_back({"lattice 45", "whole page diagonal lattice: thin lines at +45 and -45 degrees from the horizontal, 10 points apart",
               false, [all](Canvas& c) { Hatch(c, 45, 10, all), Hatch(c, -45, 10, all); }});
  e.push_back({"lattice square", "whole page square lattice of thin upright and level lines 16 points apart", true, [](Canvas& c) {
                 c.Paint([](int x, int y) { return x % 16 == 8 || y % 16 == 8 ? int{kInk} : -1; });
               }});
  for (int size : {8, 40})
    e.push_back({std::string("checkers ") + std::to_string(size),
                 std::string("checkerboard of ") + std::to_string(size) + "-point black and white squares over the page",
                 true, [size](Canvas& c) { c.Paint([size](int x, int y) { return (x / size + y / size) % 2 ? int{kInk} : -1; }); }});
  e.push_back({"rings", "concentric rings 2 points wide and 12 apart round the page centre, nothing else", false, [](Canvas& c) {
                 c.Paint([&](int x, int y) { return OnRing(x, y, c.W() / 2.0, c.H() / 2.0, 12, 2) ? int{kInk} : -1; });
               }});
  e.push_back({"test pattern", "test page: checkerboards of two sizes, concentric rings and a 45-degree lattice side by side",
               true, TestPattern});
}

void AddPages(std::vector<Entry>& e) {
  for (int scale : {1, 2})
    e.push_back({std::string("text scale ") + std::to_string(scale),
                 std::string("page of small text: the full set of letters, digits and punctuation, then many rows of 5x7 letters at "
                             "scale ") +
                     std::to_string(scale),
                 true, [scale](Canvas& c) { TextPage(c, scale); }});
  e.push_back({"bulletin", "text bulletin: large header and rule, two columns of area headings and small text", true, Bulletin});
  e.push_back({"table", "ship reports in ruled tables: numbers in cells between 1-point horizontal and vertical rules", true, ReportTable});
  e.push_back({"satellite grid",
               "dark satellite-like picture: black sea, grey land, bright cloud swirls, white lat/lon grid and coast on top",
               true, [](Canvas& c) { Satellite(c, 1.7, true); }});
  e.push_back({"satellite plain",
               "dark satellite-like picture: cloud swirls and a frontal cloud band over black sea and grey land, no grid",
               false, [](Canvas& c) { Satellite(c, 4.3, false); }});
  e.push_back({"wave heights", "wave-height chart: sea filled in 7 grey bands a metre apart, contour lines and labels, grey-step legend",
               true, WaveHeights});
  e.push_back({"sea ice",
               "sea-ice chart on a polar grid: concentration in grey steps with black edges, stippled land, legend of grey steps",
               true, SeaIce});
  e.push_back({"empty page", "white page with only a thin frame and a small title block", true, [](Canvas& c) {
                 PageFrame(c);
                 TitleBlock(c, {"NO CHART", "TRANSMISSION TEST"}, 1, Corner::BottomRight);
               }});
  e.push_back({"sparse dots", "white page with nine isolated dots and a short label, nothing else", false, SparseDots});
  e.push_back(
      {"wide frame", "500 hPa chart (height contours, dashed isotherms, wind barbs) inside a wide black border", true, UpperAirChart});
  e.push_back({"grey wedge", "sea-temperature chart in 12 grey steps with a grey wedge scale at the left edge", true, SeaTemperature});
  e.push_back({"wind arrows", "wind chart: many short arrows pointing about 30 degrees below the horizontal to the right, grid, coast",
               true, WindArrows});
  e.push_back(
      {"streamlines", "streamline chart: many thin curved lines round eddies with arrowheads, no grid, frame or text", false, Streamlines});
}

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e;
    AddSurfaceAnalyses(e);
    AddPatterns(e);
    AddPages(e);
    return e;
  }();
  return entries;
}

FaxImage Draw(const Entry& e, int width, int height) {
  Canvas c(width, height);
  if (c.W() > 0 && c.H() > 0) e.Draw(c);
  return c.Take();
}

}  // namespace

std::vector<CorpusChart> ChartCorpus(int width, int height) {
  std::vector<CorpusChart> charts;
  for (const Entry& e : Entries()) charts.push_back({e.Name, e.Description, e.Vertical, Draw(e, width, height)});
  return charts;
}

FaxImage ChartCorpusImage(std::string_view name, int width, int height) {
  for (const Entry& e : Entries())
    if (e.Name == name) return Draw(e, width, height);
  return {};
}

}  // namespace tarnwell::test

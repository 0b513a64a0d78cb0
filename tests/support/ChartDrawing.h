// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drawing basics the chart corpus is made of: the page, smooth fields and
// their level lines, 5x7 letters, map grids, title boxes, hatching and wind
// barbs. Any thread may call them; nothing is shared between calls.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/FaxSignalGenerator.h"

namespace tarnwell::test::chart {

inline constexpr std::uint8_t kInk = 10;
inline constexpr std::uint8_t kPaper = 255;
inline constexpr std::uint8_t kGrid = 110;
inline constexpr std::uint8_t kLandDot = 90;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr int kFieldShift = 2;  // smooth fields are worked out every 4th point

// Every letter Canvas::Text knows: letters, digits and signs, a space between.
extern const std::string_view kAllGlyphs;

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
  void Dot(double cx, double cy, double r, std::uint8_t level = kInk);
  // A square pen `width` points across centred on (x, y).
  void Pen(double x, double y, int width, std::uint8_t level) {
    const int px = static_cast<int>(std::floor(x + 0.5 - 0.5 * (width - 1)));
    const int py = static_cast<int>(std::floor(y + 0.5 - 0.5 * (width - 1)));
    Fill(px, py, px + width, py + width, level);
  }
  // `dash` > 0 leaves out every other run of that many points: dotted grids.
  void Line(double x0, double y0, double x1, double y1, int width = 1, std::uint8_t level = kInk, int dash = 0);
  void Ring(double cx, double cy, double r, int width = 1, std::uint8_t level = kInk, int dash = 0);
  static int TextWidth(std::string_view text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }
  // Letters of `scale` points with their top left at (x, y); `clear` whitens
  // round them first, as charts do for labels standing on lines.
  void Text(int x, int y, std::string_view text, int scale, bool clear = true, std::uint8_t level = kInk);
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

void Contours(Canvas& c, const Field& f, double step, int boldEvery, std::uint8_t level = kInk, int dash = 0);

// The line where `f` passes zero: coasts, outlines of areas.
void Outline(Canvas& c, const Field& f, bool bold, std::uint8_t level = kInk);

// Rings `spacing` apart round (cx, cy), `width` points wide.
inline bool OnRing(double x, double y, double cx, double cy, double spacing, double width) {
  const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
  return r - std::floor(r / spacing) * spacing < width;
}

// Values where the level lines cross row `y`, `gap` points apart at least,
// none where `mask` is above zero (labels belong on the sea).
void LabelContours(Canvas& c, const Field& f, double step, int y, int gap, int scale, const Field* mask = nullptr);

// Smooth pseudo-noise of about -1..1: octaves of sinusoids along fixed
// directions, in units of the smaller side; `seed` picks the directions.
class Noise {
 public:
  Noise(double seed, int octaves);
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

// 0 below `from`, 1 above `to`, an S-curve between.
inline double Smooth(double from, double to, double x) {
  const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Land where above zero: a few long waves so the coast wanders; `seed`
// moves them, `east` puts more land towards the right.
Field LandField(const Canvas& c, double seed, double east);

// Land stippled like the printed charts, the coast two points wide.
void Coast(Canvas& c, const Field& land, int every = 4);

// Meridians and parallels labelled at the bottom and left edge; Mercator
// spreads the parallels towards the pole.
void LatLonGrid(Canvas& c, int west, int east, int north, int south, int step, bool mercator, std::uint8_t level = kGrid,
                int dash = 2, int labelLeft = 8);

// Polar stereographic grid: meridians converge on the pole at (poleX,
// poleY), parallels are circles round it; `radius` reaches the equator.
void PolarGrid(Canvas& c, double poleX, double poleY, double radius, int lonStep, double turnDeg);

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// A boxed title, first line larger, like the legend box of a chart.
void TitleBlock(Canvas& c, const std::vector<std::string>& lines, int scale, Corner corner, int inset = 12);

// Title letters in proportion to the page.
int TitleScale(const Canvas& c);

void PageFrame(Canvas& c);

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

// A shaft from (x, y) along (sx, sy), towards where the wind comes from,
// with a feather for every ten knots at its far end.
void WindBarb(Canvas& c, double x, double y, double sx, double sy, int feathers, double length);

}  // namespace tarnwell::test::chart

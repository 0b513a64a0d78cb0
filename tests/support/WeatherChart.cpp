// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WeatherChart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::test {

namespace {

// Draws the chart in grey levels on a Canvas, layer over layer, where later drawing covers
// earlier. Land dots, grid, coast and isobars are decided point by point; fronts, pressure
// letters, labels, frame and title follow in that order. One pressure function serves both the
// isobars and the printed values, so they agree. Sizes derive from the chart's sides with small
// minimums, and the finished canvas is sampled into the FaxImage.
constexpr double kPointsPerRow = 1.0;
constexpr std::uint8_t kInk = 10;
constexpr std::uint8_t kGrid = 110;
constexpr std::uint8_t kLandDot = 90;

// 5 x 7 letters, top row first, leftmost point in the highest of 5 bits.
struct Glyph {
  char Letter;
  std::array<std::uint8_t, 7> Rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};

// Square-pointed drawing surface; squeezed to the line's points at the end.
class Canvas {
 public:
  // Starts all white. The cast comes before the multiplication so that a large canvas does not
  // overflow int.
  Canvas(int width, int height) : width_(width), height_(height), levels_(static_cast<std::size_t>(width) * height, 255) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Set(int x, int y, std::uint8_t level) {
    // Points off the canvas are dropped, so discs, text and fills may run over the edges without
    // checks of their own.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) levels_[static_cast<std::size_t>(y) * width_ + x] = level;
  }
  // Unlike Set this does not check the range; the caller must stay on the canvas.
  std::uint8_t At(int x, int y) const { return levels_[static_cast<std::size_t>(y) * width_ + x]; }
  void Fill(int x0, int y0, int x1, int y1, std::uint8_t level) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, level);
  }
  void Disc(double cx, double cy, double radius, std::uint8_t level) {
    // The extra 1 on the upper bound makes up for the truncation; the circle test then decides
    // point by point.
    for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius) + 1; ++y)
      for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius) + 1; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Set(x, y, level);
  }
  // Text in 5 x 7 letters of `scale` points, top left at (x, y), on a white box.
  void Text(int x, int y, const std::string& text, int scale) {
    const int advance = 6 * scale;
    // The box clears the lines beneath, one letter point beyond the text at the left, top and
    // bottom. Letters advance by 6 points, 5 of shape and 1 of gap.
    Fill(x - scale, y - scale, x + advance * static_cast<int>(text.size()), y + 8 * scale, 255);
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (const Glyph& g : kGlyphs) {
        // A character without a glyph, such as the space, matches nothing and leaves its white
        // cell.
        if (g.Letter != text[i]) continue;
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g.Rows[row] & (0x10 >> col))
              Fill(x + static_cast<int>(i) * advance + col * scale, y + row * scale,
                   x + static_cast<int>(i) * advance + (col + 1) * scale, y + (row + 1) * scale, kInk);
      }
    }
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> levels_;
};

struct PressureCentre {
  double X, Y;      // share of the chart's width and height
  double Amount;    // hPa above or below the surrounding pressure
  double Spread;    // share of the chart's smaller side
};

// The first entry must stay the low that the fronts start from. The sign of Amount also chooses
// between the letters L and H.
constexpr PressureCentre kCentres[] = {
    {0.32, 0.42, -26.0, 0.17}, {0.76, 0.66, 19.0, 0.24}, {0.86, 0.16, -13.0, 0.10}, {0.12, 0.86, 11.0, 0.14},
};

}  // namespace

FaxImage WeatherChart(int width, int height) {
  const int canvasWidth = std::max(1, static_cast<int>(std::lround(width / kPointsPerRow)));
  Canvas c(canvasWidth, height);
  const double w = canvasWidth;
  const double h = height;
  const double side = std::min(w, h);

  // A slope from 1009 hPa at the top to 1015 at the bottom, plus one bell-shaped hill or hollow
  // per centre. At the first low the slope gives 1011.52 and its own centre takes off 26, leaving
  // 985.52 before the other centres add their share.
  auto pressure = [&](double x, double y) {
    double p = 1012.0 + 6.0 * (y / h - 0.5);
    for (const PressureCentre& k : kCentres) {
      const double dx = x - k.X * w, dy = y - k.Y * h, s = k.Spread * side;
      p += k.Amount * std::exp(-(dx * dx + dy * dy) / (2 * s * s));
    }
    return p;
  };
  // Land where this is above zero: a few long waves, so the coast wanders.
  auto land = [&](double x, double y) {
    // Scaling both axes by the smaller side keeps the waves' proportions on a long chart. The 0.9
    // term below reduces to x / w - 0.62, which favours land towards the right edge.
    const double u = x / side, v = y / side;
    return 0.55 * std::sin(2.1 * u + 0.7) + 0.45 * std::sin(3.3 * v + 1.9 * u) + 0.25 * std::sin(7.0 * u - 4.0 * v) +
           0.9 * (u / (w / side) - 0.62) - 0.35;
  };
  // Distance in points to the level line of `f` through `level` (first order).
  auto lineDistance = [](auto f, double x, double y, double value) {
    // `value` is the function's value with the wanted level already subtracted. Dividing it by the
    // local slope keeps lines evenly wide on steep and gentle ground: 0.5 off at a slope of 0.25
    // per point is 2 points away. Flat ground answers 1e9, so no line is drawn there.
    const double gx = (f(x + 1, y) - f(x - 1, y)) / 2, gy = (f(x, y + 1) - f(x, y - 1)) / 2;
    const double g = std::hypot(gx, gy);
    return g > 1e-9 ? std::abs(value) / g : 1e9;
  };

  // Map grid of a polar projection whose pole lies above the chart.
  const double poleX = 0.5 * w, poleY = -0.9 * h;
  const double latitudeStep = 0.13 * side;
  // At mid-height the pole is 1.4 h away, so nine steps span 1.1 times the chart's width there.
  const double meridianStep = 2 * std::atan2(0.55 * w, 1.4 * h) / 9;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < canvasWidth; ++x) {
      const double l = land(x, y);
      // The dots are staggered: column 0 has them in rows 0, 4, 8 and column 4 in rows 2, 6, 10.
      if (l > 0 && x % 4 == 0 && y % 4 == (x / 4 % 2) * 2) c.Set(x, y, kLandDot);
      const double dx = x - poleX, dy = y - poleY, r = std::hypot(dx, dy), angle = std::atan2(dx, dy);
      const double offLatitude = std::abs(r - std::round(r / latitudeStep) * latitudeStep);
      // Multiplying the angle by the radius turns it into points, so meridians keep their width as
      // they spread out.
      const double offMeridian = std::abs(angle - std::round(angle / meridianStep) * meridianStep) * r;
      // Dashes are 8 points in every 14. Angles left of the pole are negative, and so would be
      // their fmod, which would pass the test everywhere and draw a solid line; the 1e4 keeps the
      // argument positive.
      if ((offLatitude < 0.7 && std::fmod(angle * r + 1e4, 14.0) < 8) || (offMeridian < 0.7 && std::fmod(r, 14.0) < 8))
        c.Set(x, y, kGrid);
      if (lineDistance(land, x, y, l) < 2.2) c.Set(x, y, kInk);
      const double p = pressure(x, y);
      // The nearest multiple of 4 hPa: 1013.1 belongs to the 1012 line and is 1.1 off. Multiples
      // of 20, such as 1000, are drawn thicker.
      const double step = std::round(p / 4) * 4;
      const double thickness = std::fmod(std::abs(step), 20.0) == 0 ? 1.6 : 0.9;
      if (lineDistance(pressure, x, y, p - step) < thickness) c.Set(x, y, kInk);
    }
  }

  // Fronts from the deep low: a cold front with triangles trailing south-west
  // and a warm front with half discs to the east, both on the warm side.
  const PressureCentre& low = kCentres[0];
  // Walks `point` from 0 to 1 in 2000 small steps, inking the line and adding a mark whenever the
  // length walked reaches nextMark. Marks are thus evenly spaced along the curve, however fast it
  // moves with t.
  auto front = [&](auto point, bool cold) {
    double along = 0, nextMark = 0.05 * side;
    double px = point(0.0).first, py = point(0.0).second;
    for (int i = 1; i <= 2000; ++i) {
      const auto [x, y] = point(i / 2000.0);
      c.Disc(x, y, 2.2, kInk);
      along += std::hypot(x - px, y - py);
      if (along >= nextMark) {
        nextMark += 0.07 * side;
        const double tx = x - px, ty = y - py, t = std::hypot(tx, ty);
        // The step turned by a quarter and scaled to length 1: a step of (3, 4) gives (0.8, -0.6).
        // Walking the path backwards would put the marks on its other side.
        const double nx = ty / t, ny = -tx / t;  // the warm side
        const double size = 0.022 * side;
        if (cold) {
          // The triangle's base lies on the front and narrows to a point at `size`. Discs of
          // radius 0.6 every half point overlap, leaving no holes.
          for (double a = 0; a <= size; a += 0.5)
            for (double b = -size * (1 - a / size); b <= size * (1 - a / size); b += 0.5)
              c.Disc(x + nx * a + tx / t * b, y + ny * a + ty / t * b, 0.6, kInk);
        } else {
          // A half disc of radius 0.8 `size`, hence 0.64 in the squares. The max keeps rounding at
          // the rim from giving sqrt a negative number.
          for (double a = 0; a <= size * 0.8; a += 0.5)
            for (double b = -std::sqrt(std::max(0.0, 0.64 * size * size - a * a)); b * b <= 0.64 * size * size - a * a; b += 0.5)
              c.Disc(x + nx * a + tx / t * b, y + ny * a + ty / t * b, 0.6, kInk);
        }
      }
      px = x;
      py = y;
    }
  };
  const double lx = low.X * w, ly = low.Y * h;
  front([&](double t) { return std::pair{lx - 0.30 * side * t + 0.05 * side * std::sin(3 * t), ly + 0.05 * side + 0.36 * side * t}; }, true);
  front([&](double t) { return std::pair{lx + 0.04 * side + 0.32 * side * t, ly + 0.05 * side + 0.16 * side * t * t}; }, false);

  // Highs and lows with their central pressure, and the isobars labelled
  // along a line to the east of each.
  const int letter = std::max(2, static_cast<int>(side / 90));
  const int digits = std::max(1, static_cast<int>(side / 350));
  for (const PressureCentre& k : kCentres) {
    const int x = static_cast<int>(k.X * w), y = static_cast<int>(k.Y * h);
    // Half of the letter's 5 by 7 cells is taken off each way to centre it on the pressure centre.
    c.Text(x - 5 * letter / 2, y - 7 * letter / 2, k.Amount < 0 ? "L" : "H", letter);
    c.Text(x - 12 * digits, y + 5 * letter, std::to_string(static_cast<int>(std::lround(pressure(x, y)))), digits);
    // Far enough left that the first crossing is labelled whatever its position.
    double lastLabel = -1e9;
    double previous = pressure(x + 7 * letter, y);
    for (int ex = x + 7 * letter; ex < canvasWidth - 40 * digits; ++ex) {
      const double p = pressure(ex, y);
      // The highest multiple of 4 not above the larger value is crossed if it exceeds the smaller.
      // From 1011.8 to 1012.1 that is 1012, and the same holds when pressure falls. Labels keep
      // more than 60 * digits points apart.
      const double crossed = std::floor(std::max(p, previous) / 4) * 4;
      if (crossed > std::min(p, previous) && ex - lastLabel > 60 * digits) {
        c.Text(ex - 12 * digits, y - 3 * digits, std::to_string(static_cast<int>(crossed)), digits);
        lastLabel = ex;
      }
      previous = p;
    }
  }

  // Frame and title.
  const int frame = std::max(2, static_cast<int>(side / 300));
  c.Fill(0, 0, canvasWidth, frame, kInk);
  c.Fill(0, height - frame, canvasWidth, height, kInk);
  c.Fill(0, 0, frame, height, kInk);
  c.Fill(canvasWidth - frame, 0, canvasWidth, height, kInk);
  const int title = std::max(1, static_cast<int>(side / 200));
  // The 19 is the number of characters in the title, spaces included; a new text needs a new count
  // here.
  const int titleX = 8 * frame, titleY = 8 * frame, titleWidth = title * 6 * 19 + 3 * title, titleHeight = 11 * title;
  c.Fill(titleX, titleY, titleX + titleWidth, titleY + titleHeight, kInk);
  // The white fill inside the ink leaves a border as thick as the frame.
  c.Fill(titleX + frame, titleY + frame, titleX + titleWidth - frame, titleY + titleHeight - frame, 255);
  c.Text(titleX + 2 * title, titleY + 2 * title, "TARNWELL TEST CHART", title);

  FaxImage image;
  image.Width = width;
  image.Height = height;
  image.Levels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // At does not check its range, so the column is held to the last one.
      const int cx = std::min(canvasWidth - 1, static_cast<int>(x / kPointsPerRow));
      image.Levels[static_cast<std::size_t>(y) * width + x] = c.At(cx, y);
    }
  return image;
}

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChartCorpus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/ChartCorpusPages.h"
#include "support/ChartDrawing.h"

namespace tarnwell::test {

namespace {

using namespace chart;

// ---- surface analyses ------------------------------------------------------

struct Centre {
  double X, Y;    // share of the width and height
  double Amount;  // hPa above or below the surroundings
  double Spread;  // share of the smaller side
};

// The background rises from 1009 at the top to 1015 at the bottom, with a wave of 5 hPa either way
// across the page whose phase is the seed. Each centre adds a bell-shaped bump that can overlap
// its neighbours.
Field PressureField(const Canvas& c, const std::vector<Centre>& centres, double seed) {
  const double w = c.W(), h = c.H(), side = c.Side();
  return Field(c.W(), c.H(), [&](double x, double y) {
    double p = 1012 + 6 * (y / h - 0.5) + 5 * std::sin(x / side * 1.4 + seed);
    for (const Centre& k : centres) {
      // Spread is scaled by the smaller side in both directions, so centres stay round on an
      // oblong page; it must be above zero because of the division below. At one spread from the
      // centre about 61 % of Amount is left, for example -14.6 of -24.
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
  // The box scanned has to hold the whole symbol: the triangle's tip lies 1.1 * size out and its
  // base reaches about size to either side.
  const int reach = static_cast<int>(std::ceil(1.3 * size));
  for (int py = static_cast<int>(y) - reach; py <= static_cast<int>(y) + reach; ++py)
    for (int px = static_cast<int>(x) - reach; px <= static_cast<int>(x) + reach; ++px) {
      // Splits the offset into the part along the front and the part out from it, which needs (nx,
      // ny) to be a unit vector.
      const double along = (px - x) * -ny + (py - y) * nx, out = (px - x) * nx + (py - y) * ny;
      // At size 10 the triangle is 10 wide to each side at its base, 5 at 5.5 out, and ends at 11;
      // the half disc has a radius of 8. Starting at -1 makes the symbol overlap the line, so no
      // gap shows between them.
      const bool in = triangle ? out >= -1 && out <= 1.1 * size && std::abs(along) <= size * (1 - out / (1.1 * size))
                               : out >= -1 && along * along + out * out <= 0.64 * size * size;
      if (in) c.Set(px, py, kInk);
    }
}

// The front as a bold line with its symbols on the side it moves to; an
// occluded front alternates both on one side, a stationary one changes side.
void DrawFront(Canvas& c, const Front& f) {
  const double side = c.Side(), length = f.Length * std::hypot(c.W(), c.H());
  // Rows count downwards, hence the minus sign: a positive angle climbs to the right.
  const double a = f.AngleDeg * kPi / 180, dx = std::cos(a), dy = -std::sin(a);
  // On a page with a smaller side of 1000 a symbol has size 26 and they stand 100 apart. The lower
  // limits keep them recognisable on small pages.
  const double size = std::max(3.0, 0.026 * side), spacing = std::max(12.0, 0.1 * side);
  // About one step per point of length, so the bow is smooth and at most one symbol falls due in a
  // step.
  const int steps = std::max(2, static_cast<int>(length));
  double px = f.X * c.W(), py = f.Y * c.H(), along = 0, next = spacing / 2;
  for (int i = 1, mark = 0; i <= steps; ++i) {
    // The bow is zero at both ends and widest half-way, where it equals Bend times the smaller
    // side. It is laid off at right angles to the heading; for a front running to the right, a
    // positive Bend sags downwards.
    const double t = static_cast<double>(i) / steps, off = f.Bend * side * std::sin(kPi * t);
    const double x = f.X * c.W() + dx * length * t - dy * off, y = f.Y * c.H() + dy * length * t + dx * off;
    // Ends the front for good at the margin, even if the bow would bring it back onto the page.
    if (x < 4 || y < 4 || x > c.W() - 5 || y > c.H() - 5) break;
    c.Line(px, py, x, y, 3);
    // The lower limit prevents a division by zero when two successive points coincide.
    const double step = std::max(1e-9, std::hypot(x - px, y - py));
    along += step;
    if (along >= next) {
      next += spacing;
      // The symbols point to the left of the direction of drawing: for a front drawn to the right,
      // (y - py, -(x - px)) gives (0, -1), which is up the page. Reversing a front's heading
      // therefore moves its symbols to the other side.
      const double flip = f.Kind == FrontKind::Stationary && mark % 2 == 1 ? -1 : 1;
      const bool triangle = f.Kind == FrontKind::Cold || (f.Kind != FrontKind::Warm && mark % 2 == 0);
      FrontSymbol(c, x, y, flip * (y - py) / step, flip * -(x - px) / step, size, triangle);
      ++mark;
    }
    px = x;
    py = y;
  }
}

// A station model: circle shaded by cloud amount, wind barb, temperature
// and pressure beside it.
void StationPlot(Canvas& c, double x, double y, Lcg& rng) {
  const int cover = rng.Below(5), feathers = rng.Below(5);
  // The angle is where the wind comes from, in steps of ten degrees clockwise from the top of the
  // page: 0 gives (0, -1), 90 gives (1, 0).
  const double from = rng.Below(36) * 10 * kPi / 180, sx = std::sin(from), sy = -std::cos(from);
  const std::string temperature = std::to_string(rng.Below(30) - 8), pressure = std::to_string(100 + rng.Below(900));
  // Moved left by its own width so that the text ends beside the circle however many characters it
  // has.
  c.Text(static_cast<int>(x) - Canvas::TextWidth(temperature, 1) - 5, static_cast<int>(y) - 10, temperature, 1);
  c.Text(static_cast<int>(x) + 6, static_cast<int>(y) - 10, pressure, 1);
  // Blanks the isobars and grid under the station. It has to come before the barb, ring and
  // shading, which it would otherwise erase.
  c.Dot(x, y, 4.5, kPaper);
  WindBarb(c, x + sx * 3.5, y + sy * 3.5, sx, sy, feathers, 16);
  c.Ring(x, y, 3.5);
  // Cover below 2 leaves the circle open, 2 or 3 fills the right half including the middle column,
  // and 4 fills it all.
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

// Draws from the background forward: grid, coast, isobars with labels, stations, fronts, centre
// letters, title and frame. Later strokes land on earlier ones, so changing the order changes
// which parts stay readable.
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
  // The interval of 4 must agree with the one given to Contours above, so that the labels belong
  // to lines that are drawn.
  for (double row : {0.22, 0.62, 0.88}) LabelContours(c, p, 4, static_cast<int>(row * h), std::max(40, static_cast<int>(c.Side() / 3)), 1);
  // Seeds of 1.0, 2.0 and 3.0 become 1000, 2000 and 3000. A seed must not be negative, because it
  // is converted to an unsigned number.
  Lcg rng(static_cast<std::uint64_t>(s.Seed * 1000));
  // One station for every 9000 points of area, kept 20 points from the edges: a page of 1200 by
  // 900 gets 120, and one below 9000 points gets none.
  for (int i = 0; i < c.W() * c.H() / 9000; ++i) StationPlot(c, 20 + rng.Unit() * (w - 40), 20 + rng.Unit() * (h - 40), rng);
  for (const Front& f : s.Fronts) DrawFront(c, f);
  const int letter = std::max(2, static_cast<int>(c.Side() / 100)), small = std::max(1, letter / 2);
  for (const Centre& k : s.Centres) {
    const int x = static_cast<int>(k.X * w), y = static_cast<int>(k.Y * h);
    // Read from the finished field, so the number includes the background and the neighbouring
    // centres and agrees with the isobars around it. It is not simply 1012 plus Amount.
    const std::string value = std::to_string(static_cast<int>(std::lround(p.At(x, y))));
    // Letters are 5 by 7 cells, so half of each, times the scale, centres the letter on the
    // pressure centre.
    c.Text(x - 5 * letter / 2, y - 7 * letter / 2, k.Amount < 0 ? "L" : "H", letter);
    c.Text(x - Canvas::TextWidth(value, small) / 2, y + 5 * letter, value, small);
  }
  TitleBlock(c, s.Title, TitleScale(c), s.TitleCorner);
  PageFrame(c);
}

// An ordinary chart with rain areas hatched at `angleDeg` from the horizontal.
void HatchedAreaChart(Canvas& c, double angleDeg, int variant) {
  const double w = c.W(), h = c.H(), side = c.Side();
  // The variant moves the grid, coast, pressure centres and rain areas, so charts with different
  // hatch angles do not share one layout.
  LatLonGrid(c, -50 + 5 * variant, 25 + 5 * variant, 65, 35, 5, false);
  const Field land = LandField(c, 0.9 * variant + 0.4, 0.6);
  Coast(c, land);
  const Field p = PressureField(c, {{0.15 + 0.12 * (variant % 3), 0.45, -18, 0.3}, {0.7, 0.55, 14, 0.4}, {0.5, 0.15, -9, 0.22}}, variant);
  Contours(c, p, 4, 5);
  LabelContours(c, p, 4, static_cast<int>(0.8 * h), std::max(40, static_cast<int>(side / 3)), 1);
  // Above zero means rain. Three ellipses, each reaching 0.12 of the width and 0.3 of the height
  // from its middle, are joined by taking the largest value, and the sine term makes their edges
  // uneven. Variant 0 has them at (0.17, 0.35), (0.48, 0.65) and (0.79, 0.35) of the page.
  const Field rain(c.W(), c.H(), [&](double x, double y) {
    double inside = -1;
    for (int i = 0; i < 3; ++i) {
      const double u = (x - (0.17 + 0.31 * i + 0.02 * variant) * w) / (0.12 * w);
      const double v = (y - (0.35 + 0.3 * ((i + variant) % 2)) * h) / (0.3 * h);
      inside = std::max(inside, 1 - u * u - v * v + 0.2 * std::sin(x / side * 9 + i + variant) * std::sin(y / side * 7 + i));
    }
    return inside;
  });
  // Hatching stops where the field reaches zero, the same field that Outline follows next, so both
  // describe one edge.
  Hatch(c, angleDeg, std::max(4.0, side / 55), [&](int x, int y) { return rain.At(x, y) > 0; });
  Outline(c, rain, true);
  TitleBlock(c, {"SIGNIFICANT WEATHER", "RAIN AREAS HATCHED", "VALID 1800 UTC"}, TitleScale(c),
             variant % 2 ? Corner::TopRight : Corner::TopLeft);
  PageFrame(c);
}

// ---- test patterns -----------------------------------------------------------

void TestPattern(Canvas& c) {
  // The lower limit of 1 keeps the remainder below from dividing by zero on pages narrower than
  // three points.
  const int third = std::max(1, c.W() / 3), gap = std::max(2, c.W() / 150), cell = std::max(2, static_cast<int>(c.Side() / 25));
  const double cx = 1.5 * third, cy = c.H() / 2.0;
  c.Paint([&](int x, int y) {
    // Columns left over by the integer division stay white too: at a width of 1000 a panel is 333
    // wide and column 999 belongs to none.
    if (x % third < gap || x >= 3 * third) return -1;  // white gaps keep the panels apart
    if (x < third) {
      // The upper half has full cells and the lower half cells of a third of the size, but not
      // under 2 points.
      const int s = y < c.H() / 2 ? cell : std::max(2, cell / 3);
      return (x / s + y / s) % 2 ? int{kInk} : -1;
    }
    if (x < 2 * third) return OnRing(x, y, cx, cy, 10, 2) ? int{kInk} : -1;
    // Adding a multiple of ten leaves the remainder unchanged and keeps the dividend from going
    // negative where y is greater than x.
    return (x + y) % 10 == 0 || (x - y + 10 * c.H()) % 10 == 0 ? int{kInk} : -1;
  });
}

// ---- the corpus ------------------------------------------------------------------

struct Entry {
  // The key that ChartCorpusImage searches for; the first entry with a matching name wins, so
  // names should stay unique.
  std::string Name;
  std::string Description;
  // Set by hand and handed on unchanged. Nothing here derives it, or the description, from the
  // drawing, so both need checking when a Draw function changes.
  bool Vertical;
  std::function<void(Canvas&)> Draw;
};

// Fronts are given by heading, descriptions by slant, which repeats every 180 degrees: a heading
// of -125 is a slant of +55, -120 is +60, -135 is +45 and 115 is -65. The heading also decides the
// side the symbols stand on, so the two forms are not interchangeable in the data.
void AddSurfaceAnalyses(std::vector<Entry>& e) {
  using enum FrontKind;
  e.push_back({"surface latlon",
               "surface analysis, dotted lat/lon grid, curved isobars, fronts slanted -65, -12 and +55 degrees from the "
               "horizontal with their symbols, station plots, title block",
               true, [](Canvas& c) {
                 // The fronts start close to the lows at (0.22, 0.25) and (0.78, 0.2). Moving a
                 // centre means moving its fronts as well.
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
    // to_string writes the minus sign itself, so only the plus has to be added: "+30" and "-30".
    const std::string angle = std::string(kAngles[i] > 0 ? "+" : "") + std::to_string(static_cast<int>(kAngles[i]));
    // The loop index and the angle are captured by value because the drawing runs long after this
    // loop has ended. The index doubles as the chart variant.
    e.push_back({"rain hatch " + angle,
                 "surface chart (grid, coast, isobars, title) with rain areas hatched in thin lines at " + angle +
                     " degrees from the horizontal (positive rising to the right)",
                 true, [i, a = kAngles[i]](Canvas& c) { HatchedAreaChart(c, a, i); }});
  }
  // Accepts every point, for hatching a whole page. The lambdas below copy it, since they outlive
  // this function.
  auto all = [](int, int) { return true; };
  e.push_back({"hatching +45", "whole page of thin parallel lines at +45 degrees from the horizontal, 8 points apart, nothing else",
               false, [all](Canvas& c) { Hatch(c, 45, 8, all); }});
  // atan(2) is 63.4 degrees, a rise of exactly two rows for each point across.
  e.push_back({"hatching +63",
               "whole page of thin parallel lines at +63.4 degrees from the horizontal (two rows per point), 7 points apart",
               false, [all](Canvas& c) { Hatch(c, std::atan(2.0) * 180 / kPi, 7, all); }});
  e.push_back({"hatching -30", "whole page of thin parallel lines at -30 degrees from the horizontal, 9 points apart, nothing else",
               false, [all](Canvas& c) { Hatch(c, -30, 9, all); }});
  e.push_back({"lattice 45", "whole page diagonal lattice: thin lines at +45 and -45 degrees from the horizontal, 10 points apart",
               false, [all](Canvas& c) { Hatch(c, 45, 10, all), Hatch(c, -45, 10, all); }});
  e.push_back({"lattice square", "whole page square lattice of thin upright and level lines 16 points apart", true, [](Canvas& c) {
                 // Lines fall on 8, 24, 40 and so on, so the first one stands half a cell in from
                 // the edge and not on it.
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

// Most of these hand the canvas straight to a page function; the lambdas are there where a page
// takes further arguments, such as the text scale or the two satellite settings.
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

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// of the three Add calls is the order in which ChartCorpus returns its charts.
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
  // The drawing functions divide by the width and height, so an empty page skips them and is
  // returned undrawn.
  if (c.W() > 0 && c.H() > 0) e.Draw(c);
  return c.Take();
}

}  // namespace

// Only the entries are kept between calls, not the images: each call draws the whole corpus anew
// at the requested size.
std::vector<CorpusChart> ChartCorpus(int width, int height) {
  std::vector<CorpusChart> charts;
  for (const Entry& e : Entries()) charts.push_back({e.Name, e.Description, e.Vertical, Draw(e, width, height)});
  return charts;
}

// Draws just the one chart asked for. The name must match exactly; an unknown one gives a
// default-constructed image and no error, so callers have to check for that.
FaxImage ChartCorpusImage(std::string_view name, int width, int height) {
  for (const Entry& e : Entries())
    if (e.Name == name) return Draw(e, width, height);
  return {};
}

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChartCorpusPages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::test::chart {

// ---- text and tables ---------------------------------------------------------

namespace {

// Draws the text, shaded and line charts of the corpus, one whole chart per function, onto the
// canvas it is handed. Text pages are composed as strings, wrapped to a column count and set line
// by line, while the pictures evaluate formulas into sampled fields and turn those into grey
// levels, contours or symbols. Nothing is kept between calls: random choices come from generators
// seeded inside each function or from its arguments. Later strokes cover earlier ones, so the
// order shading, contours, land, coast, grid, then boxes and frame is part of each picture.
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
    // Picks 0 to 5 of 16 build a report-like piece with digits and signs; the other ten give a
    // plain word, so about five pieces in eight are words.
    const int pick = rng.Below(16);
    if (pick == 0) {
      // Drawn in a statement of its own, ahead of the latitude. The value is at most 59, so the
      // zero padding below has a positive count: 7 becomes "007W".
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
    // One piece in six is followed by a mark. Each mark ends in a space, as does the plain
    // separator, so Wrap finds a break after every piece. The index range must stay equal to the
    // number of marks.
    s += rng.Below(6) == 0 ? kMarks[rng.Below(8)] : " ";
  }
  return s;
}

// Greedy filling: a word goes on the current line if it and one space still fit in `columns`,
// otherwise it opens a new line. A word longer than `columns` is not cut but stands alone on an
// overlong line. Empty text gives one empty line, never an empty vector.
std::vector<std::string> Wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines(1);
  for (std::size_t start = 0; start < text.size();) {
    // Without a further space, find returns npos and the minimum turns it into the end of the
    // text; `start` then passes the end and the loop stops.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > columns) lines.emplace_back();
    // Two spaces in a row, or a space at the end, yield an empty word, which is dropped so that
    // gaps don't widen.
    if (!word.empty()) lines.back() += (lines.back().empty() ? "" : " ") + word;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Fills the page with paragraphs at one letter size. The scale also enters the seed, so pages of
// different sizes carry different text. It must be 1 or more, since the column count divides by
// it: at scale 1 and 1809 points, the margin is 6 and a line holds (1809 - 12) / 6 = 299 letters.
void TextPage(Canvas& c, int scale) {
  Lcg rng(7 + scale);
  const int margin = 4 + 2 * scale, pitch = 10 * scale;
  const std::size_t columns = static_cast<std::size_t>(std::max(1, (c.W() - 2 * margin) / (6 * scale)));
  c.Text(margin, margin, kAllGlyphs, scale, false);
  // The inner loop moves `y` on by a full pitch per line, so the step here adds only the gap. The
  // same bottom test is repeated inside because a paragraph can run out of page halfway.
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
  // Headline size follows the picture, with the second size one step smaller but at least 1: a
  // side of 400 gives 3 and 2.
  const int big = std::max(1, static_cast<int>(c.Side() / 130)), mid = std::max(1, big - 1), margin = 10;
  c.Text(margin, margin, "WEATHER BULLETIN FOR SHIPPING", big, false);
  int top = margin + 10 * big;
  c.Text(margin, top, "SENT 0530 UTC 14 MAR - NEXT BULLETIN 1130 UTC", mid, false);
  top += 10 * mid;
  c.Fill(margin, top, c.W() - margin, top + 2, kInk);
  top += 8;
  // Three margins are taken off: left, right and the gap that holds the upright rule. At 1809
  // points each column is 889 wide, the rule stands at 904 and the right column starts at 909.
  const int columnWidth = (c.W() - 3 * margin) / 2;
  const std::size_t columns = static_cast<std::size_t>(std::max(1, columnWidth / 6));
  c.Fill(margin + columnWidth + margin / 2, top, margin + columnWidth + margin / 2 + 1, c.H() - margin, kInk);
  int x = margin, y = top;
  for (int area = 0;; ++area) {
    // Text is drawn before the fit test, so a section that moves to the right column takes its
    // lines along.
    const std::vector<std::string> lines = Wrap(Prose(rng, columns * (2 + rng.Below(3))), columns);
    // A section starts only if its heading and one line of text fit. The first failure switches to
    // the right column, the second ends the page, which is the only way out of this loop.
    if (y + 10 * mid + 10 > c.H() - margin) {
      if (x != margin) break;
      x = 2 * margin + columnWidth;
      y = top;
    }
    c.Text(x, y, kAreas[area % 10], mid, false);
    y += 10 * mid;
    // Lines that don't fit under a started heading are dropped, not carried into the next column.
    for (std::size_t i = 0; i < lines.size() && y + 8 <= c.H() - margin; ++i, y += 10) c.Text(x, y, lines[i], 1, false);
    y += 6;
  }
}

namespace {

// Returns one random value in the format of its column; the numbering must match the heads in
// ReportTable. Columns 6 and 7 share a format, and the default serves the last one.
std::string CellValue(int column, Lcg& rng) {
  // Pads with leading zeros to at least `places` digits and never shortens: number(40, 3) gives
  // "040".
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

}  // namespace

// Ship reports in ruled tables side by side, as many as fill the width,
// numbers set to the right; a double rule under the heads.
void ReportTable(Canvas& c) {
  constexpr const char* kHeads[] = {"SHIP", "LAT", "LON", "PRES", "DIR", "KT", "AIR", "SEA", "VIS", "WAVE"};
  constexpr int kColumns = 10, kRow = 12, kGap = 16, kMargin = 10;
  Lcg rng(23);
  // n tables need only n - 1 gaps, hence the extra gap added before dividing: at 1809 points,
  // (1789 + 16) / 416 gives 4 tables. The spare width is then shared out, making each cell (1789 -
  // 48) / 40 = 43 points instead of 40.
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
        // Row 0 is the head, so `rows` counts it among the ruled rows and the generator is used
        // only from row 1 on.
        const std::string text = r == 0 ? kHeads[k] : CellValue(k, rng);
        // Text ends 3 points short of the cell's right rule. Values sit one row lower than heads
        // so that the first of them, starting 16 rows below the table top, clears the second rule
        // at 14.
        c.Text(left + (k + 1) * cell - 3 - Canvas::TextWidth(text, 1), top + r * kRow + (r == 0 ? 3 : 4), text, 1, false);
      }
  }
}

// ---- shaded pictures ---------------------------------------------------------

void Satellite(Canvas& c, double seed, bool grid) {
  // Positions are divided by the picture's side, so cloud shapes keep their proportions and a
  // wider chart shows more of the pattern instead of a stretched one.
  const double side = c.Side(), widthInSides = c.W() / side;
  const Field land = LandField(c, seed, 0.9);
  const Noise rough(seed + 3, 3), billows(seed, 5), streaks(seed + 9, 3);
  // Cloud has no detail finer than about 36 points at 400 rows: every 8th point will do.
  const Field texture(c.W(), c.H(), [&](double x, double y) { return rough(x / side, y / side); }, 3);
  const Field cloud(c.W(), c.H(), [&](double x, double y) {
    const double u = x / side, v = y / side;
    double amount = 0.5 * billows(u, v) - 0.1;
    for (int i = 0; i < 2; ++i) {  // two cyclones with spiral cloud arms
      // The floor of 0.05 keeps the logarithm finite at the centre of the cyclone.
      const double du = u - widthInSides * (0.28 + 0.42 * i), dv = v - (0.4 + 0.2 * i), r = std::max(0.05, std::hypot(du, dv));
      // Doubling the angle gives two arms and hides the jump of atan2, as a full turn becomes two
      // whole periods of the cosine. The logarithm winds the arms into a spiral, and the
      // exponential fades them outwards.
      amount += 1.3 * (0.5 + 0.5 * std::cos(2 * std::atan2(dv, du) - 3.5 * std::log(r) + seed + i)) * std::exp(-r / 0.4);
    }
    const double band = v - 0.75 * c.H() / side - 0.2 * std::sin(u * 1.1 + seed);  // a frontal cloud band
    amount += 0.9 * std::exp(-band * band / 0.008) * (0.6 + 0.4 * streaks(u, v));
    return Smooth(0.2, 0.9, amount);
  }, 3);
  // The ground per point, so the coast stays sharp under thin cloud.
  c.Paint([&](int x, int y) {
    const double t = texture.At(x, y), ground = land.At(x, y) > 0 ? 105 + 20 * t : 22 + 8 * t;
    // Blends from ground to cloud top by cloud amount. With t = 0.5 over land the ground is 115
    // and the cloud top 244, so an amount of 0.25 gives 147.
    return static_cast<int>(std::clamp(ground + (238 + 12 * t - ground) * cloud.At(x, y), 0.0, 255.0));
  });
  // Without the grid the coast line is left out too, leaving only the shading.
  if (!grid) return;
  Outline(c, land, false, 200);
  LatLonGrid(c, -70, 20, 75, 30, 10, false, 225, 0);
}

namespace {

// Grey steps with their names in a framed row near the bottom right.
void Legend(Canvas& c, const std::vector<std::pair<std::uint8_t, std::string>>& steps, const std::string& heading) {
  constexpr int kBox = 10;
  int width = Canvas::TextWidth(heading, 1) + 12;
  // This sum must match the advance of `x` in the drawing loop below, or the steps run past the
  // frame or leave a gap in it.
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

}  // namespace

void WaveHeights(Canvas& c) {
  constexpr std::uint8_t kShades[] = {255, 228, 200, 172, 144, 116, 88};
  const double w = c.W(), h = c.H(), side = c.Side();
  const Field land = LandField(c, 2.4, -0.8);
  const Noise swell(1.3, 2);
  const Field wave(c.W(), c.H(), [&](double x, double y) {
    const double a = (x - 0.35 * w) / (0.22 * w), b = (y - 0.55 * h) / (0.45 * h);
    const double d = (x - 0.78 * w) / (0.15 * w), e = (y - 0.3 * h) / (0.4 * h);
    // Two storm areas on a background of about 1 m, the western one higher. The floor at zero
    // stops the swell noise from giving negative heights.
    return std::max(0.0, 1.0 + 6.2 * std::exp(-a * a - b * b) + 3.8 * std::exp(-d * d - e * e) + 0.7 * swell(x / side, y / side));
  });
  // The whole metres choose the shade, so the 1 m contours fall on the shade borders: 3.4 m takes
  // index 3, level 172, named "3-4" in the legend. Levels here and in the legend must be changed
  // together.
  c.Paint([&](int x, int y) { return int{kShades[std::clamp(static_cast<int>(wave.At(x, y)), 0, 6)]}; });
  Contours(c, wave, 1.0, 0);
  // Painted after the contours to wipe them off the land; -1 leaves a point as it is.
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
  // The last term favours sea near the pole and land far out. The sines add up to at most 0.65
  // while that term is -0.675 at the pole, so the pole itself is never land.
  const Field land(c.W(), c.H(), [&](double x, double y) {  // land round the edge of the ice, with bays
    const double u = x / side, v = y / side;
    return 0.35 * std::sin(2.3 * u + 1.1) * std::sin(2.9 * v + 0.4) + 0.2 * std::sin(6 * u - 5 * v) + 0.1 * std::sin(13 * u + 9 * v) +
           0.45 * (fromPole(x, y) - 1.5);
  });
  const Noise floes(4.2, 4);
  const Field ice(c.W(), c.H(), [&](double x, double y) {
    // The limits run backwards, so ice falls off with distance. The noise shifts the distance and
    // frays the ice edge, and the factor 10.5 lets the core get past the 9 that the darkest class
    // needs.
    return 10.5 * Smooth(1.3, 0.15, fromPole(x, y) + 0.3 * floes(x / side, y / side));
  });
  // Gives the index of the shade class, not the tenths themselves: 5.2 falls in class 2, level
  // 170, "4-6/10" in the legend.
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
  // The strip left of `left` holds the wedge and its numbers: 40 + 26 = 66 points on a chart 1809
  // wide.
  const int wedge = std::max(8, c.W() / 45), left = wedge + 26;
  auto shade = [](int step) { return step * 255 / (kSteps - 1); };
  const Field land = LandField(c, 5.1, 0.5);
  const Noise eddies(2.7, 3);
  const Field sst(c.W(), c.H(), [&](double x, double y) {
    const double tongue = (y - h * (0.75 - 0.35 * x / w)) / (0.12 * h);  // a warm current running north-east
    return 6 + 18 * y / h + 3.5 * eddies(x / side, y / side) + 5 * std::exp(-tongue * tongue);
  });
  // Warm is dark: 19 degrees gives (28 - 19) / 2 = 4.5, step 4, level 92. Temperatures beyond the
  // scale take the end steps.
  auto step = [&](int x, int y) { return std::clamp(static_cast<int>(std::floor((28 - sst.At(x, y)) / 2)), 0, kSteps - 1); };
  c.Paint([&](int x, int y) { return x < left ? -1 : shade(step(x, y)); });
  // Halving the step joins two shades of 2 degrees, so lines appear only every 4 degrees.
  Edges(c, [&](int x, int y) { return x < left ? -1 : step(x, y) / 2; }, 0);
  c.Paint([&](int x, int y) { return x >= left && land.At(x, y) > 0 ? int{kPaper} : -1; });
  Coast(c, land);
  LatLonGrid(c, -80, -20, 45, 15, 5, false, kGrid, 2, left + 6);
  // Clears whatever coast or grid reached into the strip before the wedge is drawn there.
  c.Fill(0, 0, left, c.H(), kPaper);
  for (int i = 0; i < kSteps; ++i) {
    // Both edges come from the same product, so the blocks meet without gaps even if the height is
    // not a multiple of 12. Each number is the upper limit of its block: step 4 is marked 20 and
    // covers 18 to 20.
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
  // Same wavelength as the heights but another phase, so the isotherms cross the height lines
  // instead of running along them.
  const Field t(c.W(), c.H(), [&](double x, double y) { return -28 + 14 * y / h + 4 * std::sin(2 * kPi * x / (0.55 * w) + 0.2); });
  Contours(c, t, 5, 0, kInk, 4);
  Contours(c, z, 6, 1);
  for (double row : {0.3, 0.7}) LabelContours(c, z, 6, static_cast<int>(row * h), std::max(40, static_cast<int>(side / 3)), 1);
  const int spacing = std::max(24, static_cast<int>(side / 8));
  for (int y = border + spacing / 2; y < c.H() - border; y += spacing)
    for (int x = border + spacing / 2; x < c.W() - border; x += spacing) {
      // Slope of the heights over 8 points. The border is at least 4 wide, so these samples stay
      // inside the picture.
      const double gx = z.At(x + 4, y) - z.At(x - 4, y), gy = z.At(x, y + 4) - z.At(x, y - 4), g = std::hypot(gx, gy);
      // On level ground there is no direction to divide out, so no barb is drawn.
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
      // `half` is measured from the grid point both ways. With a spacing of 30, speed 0.6 gives
      // about 10, so the arrow is 20 long and stays clear of its neighbours.
      const double speed = 0.6 + 0.4 * gusts(u, v), half = spacing * (0.2 + 0.22 * speed);
      // The sine is negated because rows count downwards: -30 degrees points right and down.
      const double dx = std::cos(a), dy = -std::sin(a), tipX = x + dx * half, tipY = y + dy * half;
      const int pen = speed > 0.9 ? 2 : 1;
      c.Line(x - dx * half, y - dy * half, tipX, tipY, pen);
      // 2.6 radians is about 149 degrees, so both strokes of the head sweep back from the tip.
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
      // The added 0.02 keeps the pull finite at the eddy's centre.
      const double pull = 0.25 * e.Strength * std::exp(-r2 / 0.3) / (r2 + 0.02);
      u += pull * (dy - 0.3 * dx);
      v += pull * (-dx - 0.3 * dy);
    }
    const double n = std::max(1e-9, std::hypot(u, v));
    // Unit length makes each tracing step about one point long, which the step counts below rely
    // on; the floor on `n` avoids dividing by zero where the flow stands still.
    return std::pair{u / n, v / n};
  };
  const int cell = std::max(3, static_cast<int>(side / 40)), across = c.W() / cell + 1;
  // `owner` holds the line that claimed each cell, -1 for none, and `entered` the step at which
  // that line first came in.
  std::vector<int> owner(static_cast<std::size_t>(across) * (c.H() / cell + 1), -1), entered(owner.size(), 0);
  Lcg rng(31);
  int id = 0;
  for (int sy = cell / 2; sy < c.H(); sy += 3 * cell)
    for (int sx = cell / 2; sx < c.W(); sx += 3 * cell) {
      double x = sx + rng.Below(cell), y = std::min(c.H() - 1, sy + rng.Below(cell));
      std::vector<std::pair<double, double>> points;
      for (int i = 0; i < 4 * (c.W() + c.H()) && x >= 1 && y >= 1 && x <= c.W() - 2 && y <= c.H() - 2; ++i) {
        const std::size_t k = static_cast<std::size_t>(static_cast<int>(y) / cell) * across + static_cast<int>(x) / cell;
        // Another line's cell ends the trace at once. In its own cell a line may stay up to 3 *
        // cell steps after first entering, enough to pass through or curl, but not to come round
        // again or circle in an eddy's centre.
        if (owner[k] != -1 && (owner[k] != id || i - entered[k] > 3 * cell)) break;
        if (owner[k] != id) entered[k] = i;
        owner[k] = id;
        points.emplace_back(x, y);
        const auto [dx, dy] = flow(x, y);
        x += dx;
        y += dy;
      }
      ++id;
      // Short pieces are not drawn, though their cells stay claimed. The test also guarantees a
      // middle point for the arrow head, as a start in a claimed cell yields no points at all.
      if (points.size() < static_cast<std::size_t>(3 * cell)) continue;
      for (const auto& [px, py] : points) c.Set(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)), kInk);
      const auto [mx, my] = points[points.size() / 2];
      const auto [dx, dy] = flow(mx, my);
      for (double turn : {2.6, -2.6})
        c.Line(mx, my, mx + 5 * (dx * std::cos(turn) - dy * std::sin(turn)), my + 5 * (dx * std::sin(turn) + dy * std::cos(turn)));
    }
}

// An almost empty page: nine dots of radius 1.0, 1.6 or 2.2, centred at least 10 points from the
// edges, and one small word set about the middle. It has no frame, grid or title.
void SparseDots(Canvas& c) {
  Lcg rng(41);
  for (int i = 0; i < 9; ++i) c.Dot(10 + rng.Unit() * (c.W() - 20), 10 + rng.Unit() * (c.H() - 20), 1.0 + rng.Below(3) * 0.6);
  c.Text(c.W() / 2 - 8, c.H() / 2 - 3, "NIL", 1, false);
}

}  // namespace tarnwell::test::chart

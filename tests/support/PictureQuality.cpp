// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PictureQuality.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarnwell::test {

namespace {

int Wrap(int j, int columns) {
  j %= columns;
  return j < 0 ? j + columns : j;
}

// Received rows against expected ones: `columns` levels a row, `lines` rows,
// the source's row y lying on received row `offset + y`.
struct Rows {
  const std::uint8_t* Levels;
  int Columns;
  int Lines;
  const std::uint8_t* Row(int line) const { return Levels + static_cast<std::size_t>(line) * Columns; }
};

// The source rows both hold at `offset`: [begin, end).
std::pair<int, int> Overlap(const Rows& got, const ExpectedPicture& e, int offset) {
  return {std::max(0, -offset), std::min(e.Height, got.Lines - offset)};
}

// Pearson r of expected rows row0 .. row0 + count - 1 against the received
// ones at `offset`, each received row read from element `shift` on.
double CorrelationAt(const Rows& got, int offset, const ExpectedPicture& e, int row0, int count, int shift) {
  const int columns = got.Columns;
  double sg = 0, se = 0, sgg = 0, see = 0, sge = 0;
  for (int y = row0; y < row0 + count; ++y) {
    const std::uint8_t* row = got.Row(offset + y);
    const double* want = e.Levels.data() + static_cast<std::size_t>(y) * columns;
    for (int j = 0; j < columns; ++j) {
      const double g = row[Wrap(j + shift, columns)];
      const double w = want[j];
      sg += g;
      se += w;
      sgg += g * g;
      see += w * w;
      sge += g * w;
    }
  }
  const double n = static_cast<double>(count) * columns;
  const double cov = sge - sg * se / n;
  const double vg = sgg - sg * sg / n;
  const double ve = see - se * se / n;
  return vg > 0 && ve > 0 ? cov / std::sqrt(vg * ve) : 0.0;
}

struct Alignment {
  int Offset = 0;
  int Shift = 0;  // unwrapped, within the range looked at
  double Correlation = -2;
  int Begin = 0;  // source rows compared
  int End = 0;
  bool Found = false;
};

// The best first row (offsets `lowOffset` .. `highOffset`, at least
// `minRows` source rows compared) and line start (shifts `lowShift` ..
// `highShift` elements).
Alignment Align(const Rows& got, const ExpectedPicture& e, int lowOffset, int highOffset, int minRows, int lowShift,
                int highShift) {
  const int columns = got.Columns;
  // First line: the row means do not depend on where the line starts.
  std::vector<double> wantMeans(e.Height);
  for (int y = 0; y < e.Height; ++y) {
    double sum = 0;
    for (int j = 0; j < columns; ++j) sum += e.Levels[static_cast<std::size_t>(y) * columns + j];
    wantMeans[y] = sum / columns;
  }
  std::vector<double> gotMeans(got.Lines);
  for (int r = 0; r < got.Lines; ++r) {
    double sum = 0;
    for (int j = 0; j < columns; ++j) sum += got.Row(r)[j];
    gotMeans[r] = sum / columns;
  }
  auto fits = [&](int offset) {
    const auto [begin, end] = Overlap(got, e, offset);
    return offset >= lowOffset && offset <= highOffset && end - begin >= std::max(1, minRows);
  };
  // The row means of a chart of thin lines on white hardly change from row to
  // row, and noise can put the best of them anywhere: the few best first
  // lines are each tried in full.
  std::vector<std::pair<double, int>> candidates;
  for (int offset = lowOffset; offset <= highOffset; ++offset) {
    if (!fits(offset)) continue;
    const auto [begin, end] = Overlap(got, e, offset);
    const std::vector<double> have(gotMeans.begin() + offset + begin, gotMeans.begin() + offset + end);
    const std::vector<double> want(wantMeans.begin() + begin, wantMeans.begin() + end);
    candidates.emplace_back(Pearson(have, want), offset);
  }
  std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  constexpr std::size_t kCandidates = 4;
  if (candidates.size() > kCandidates) candidates.resize(kCandidates);

  Alignment best;
  for (const auto& [means, candidate] : candidates) {
    (void)means;
    // Line start: every shift on a sample of the rows, then all rows around
    // the best shift and first line.
    const auto [begin, end] = Overlap(got, e, candidate);
    int coarseShift = 0;
    double coarseBest = -1e300;
    const int rowStep = std::max(1, (end - begin) / 100);
    for (int shift = lowShift; shift <= highShift; ++shift) {
      double cross = 0;
      for (int y = begin; y < end; y += rowStep) {
        const std::uint8_t* row = got.Row(candidate + y);
        const double* want = e.Levels.data() + static_cast<std::size_t>(y) * columns;
        double mean = 0;
        for (int j = 0; j < columns; j += 2) mean += want[j];
        mean /= (columns + 1) / 2;
        for (int j = 0; j < columns; j += 2) cross += row[Wrap(j + shift, columns)] * (want[j] - mean);
      }
      if (cross > coarseBest) {
        coarseBest = cross;
        coarseShift = shift;
      }
    }
    for (int offset = candidate - 2; offset <= candidate + 2; ++offset) {
      if (!fits(offset)) continue;
      const auto [first, last] = Overlap(got, e, offset);
      // Round the line when the whole of it is looked at, else within the range.
      const bool round = highShift - lowShift + 1 >= columns;
      const int from = round ? coarseShift - 3 : std::max(lowShift, coarseShift - 3);
      const int to = round ? coarseShift + 3 : std::min(highShift, coarseShift + 3);
      for (int shift = from; shift <= to; ++shift) {
        const double r = CorrelationAt(got, offset, e, first, last - first, shift);
        if (r > best.Correlation) best = Alignment{offset, shift, r, first, last, true};
      }
    }
  }
  return best;
}

// The slant: the best shift of each band of rows (within about 40 store
// bytes of the whole picture's), to a fraction of an element, and the
// straight line through them, in line points (4000 a line) per 100 lines.
void MeasureSlant(const Rows& got, const ExpectedPicture& e, const Alignment& a, double& slant,
                  std::vector<double>& bandPoints) {
  constexpr int kBand = 40;
  const int reach = static_cast<int>(std::lround(40.0 * got.Columns / kStoreColumns));
  const double pointsPerElement = 4000.0 / got.Columns;
  std::vector<double> centres, shifts;
  std::vector<double> around(2 * reach + 1);
  for (int y0 = a.Begin; y0 + kBand <= a.End; y0 += kBand) {
    double best = -2;
    int at = 0;
    for (int d = -reach; d <= reach; ++d) {
      around[d + reach] = CorrelationAt(got, a.Offset, e, y0, kBand, a.Shift + d);
      if (around[d + reach] > best) {
        best = around[d + reach];
        at = d;
      }
    }
    if (best < 0.3) continue;  // a band without structure says nothing
    double refined = at;
    if (at > -reach && at < reach) {
      const double p = around[at + reach - 1], q = around[at + reach], r = around[at + reach + 1];
      const double curve = p - 2 * q + r;
      if (curve < 0) refined += 0.5 * (p - r) / curve;
    }
    centres.push_back(y0 + kBand / 2.0);
    shifts.push_back(refined);
    bandPoints.push_back(refined * pointsPerElement);
  }
  if (centres.size() >= 2) {
    const double n = static_cast<double>(centres.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < centres.size(); ++i) {
      sx += centres[i];
      sy += shifts[i];
      sxx += centres[i] * centres[i];
      sxy += centres[i] * shifts[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    slant = slope * pointsPerElement * 100.0;
  }
}

bool LooksLikePhasingLine(const std::uint8_t* row, int width) {
  int dark = 0, bright = 0, runs = 0;
  for (int x = 0; x < width; ++x) {
    const bool isBright = row[x] > 160;
    dark += row[x] < 64;
    bright += isBright;
    // A run of bright elements begins here (one that wraps round counts once).
    if (isBright && row[Wrap(x - 1, width)] <= 160) ++runs;
  }
  return dark >= 0.8 * width && bright >= 0.01 * width && bright <= 0.15 * width && runs <= 2;
}

}  // namespace

double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0.0;
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

ExpectedPicture ExpectPicture(int height, const std::function<double(int, double)>& levelAt, int width) {
  ExpectedPicture e;
  e.Height = height;
  e.Width = width;
  e.Levels.resize(static_cast<std::size_t>(height) * width);
  // Each element is the mean of the source over its share of the line (at
  // the store's width 8/3 line points), as a receiver of limited bandwidth
  // cannot do better than that; 8 points in each share stand for its area.
  constexpr int kSub = 8;
  for (int y = 0; y < height; ++y) {
    for (int j = 0; j < width; ++j) {
      double sum = 0.0;
      for (int k = 0; k < kSub; ++k) sum += levelAt(y, (j + (k + 0.5) / kSub) / width);
      e.Levels[static_cast<std::size_t>(y) * width + j] = sum / kSub;
    }
  }
  return e;
}

ExpectedPicture ExpectWholeLineRows(const FaxImage& image, int width) {
  return ExpectPicture(
      image.Height,
      [&image](int row, double fraction) {
        const int x = std::clamp(static_cast<int>(fraction * image.Width), 0, image.Width - 1);
        return static_cast<double>(image.At(x, row));
      },
      width);
}

ExpectedPicture ExpectGenerated(const FaxImage& image, const FaxSignalOptions& options, int width) {
  return ExpectPicture(
      image.Height, [&](int row, double fraction) { return PictureLineLevel(image, row, fraction, options); }, width);
}

PictureFit MeasurePicture(const LineStore& store, int storedLines, const ExpectedPicture& expected) {
  return MeasurePicture(store.Row(0), storedLines, expected);
}

PictureFit MeasurePicture(const std::uint8_t* rows, int storedLines, const ExpectedPicture& e) {
  PictureFit fit;
  if (e.Height <= 0 || e.Width != kStoreColumns || storedLines < e.Height) return fit;
  const Rows got{rows, kStoreColumns, storedLines};
  // The whole picture within the store, the line start anywhere on the line.
  const Alignment a = Align(got, e, 0, storedLines - e.Height, e.Height, 0, kStoreColumns - 1);
  if (!a.Found) return fit;
  fit.RowOffset = a.Offset;
  fit.ByteShift = Wrap(a.Shift, kStoreColumns);
  fit.Correlation = a.Correlation;
  MeasureSlant(got, e, Alignment{a.Offset, fit.ByteShift, a.Correlation, a.Begin, a.End, true},
               fit.SlantPointsPer100Lines, fit.BandShiftPoints);
  return fit;
}

ChartFit MeasureChart(const std::uint8_t* levels, int width, int height, const ExpectedPicture& e,
                      double shiftReachPercent) {
  ChartFit fit;
  if (e.Height <= 0 || width <= 0 || e.Width != width || height <= 0) return fit;
  const Rows got{levels, width, height};
  // A row or a few more or fewer at either end than were sent, or phasing
  // lines above; at least half the source must be there.
  constexpr int kMissingRows = 8;
  const int reach = std::min(static_cast<int>(std::ceil(shiftReachPercent / 100.0 * width)), width / 2);
  const Alignment a = Align(got, e, -kMissingRows, std::max(0, height - e.Height) + kMissingRows,
                            (e.Height + 1) / 2, -reach, width - 1 - reach < reach ? width - 1 - reach : reach);
  if (!a.Found) return fit;
  fit.RowOffset = a.Offset;
  fit.Rows = a.End - a.Begin;
  fit.ColumnShift = a.Shift;
  fit.ShiftPercent = 100.0 * a.Shift / width;
  fit.Correlation = a.Correlation;
  MeasureSlant(got, e, a, fit.SlantPointsPer100Lines, fit.BandShiftPoints);
  return fit;
}

int PhasingRowsAtTop(const std::uint8_t* levels, int width, int height, int rows) {
  int count = 0;
  for (int y = 0; y < std::min(rows, height); ++y) count += LooksLikePhasingLine(levels + static_cast<std::size_t>(y) * width, width);
  return count;
}

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PictureQuality.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarnwell::test {

namespace {

constexpr int kColumns = kStoreColumns;

int WrapColumn(int j) {
  j %= kColumns;
  return j < 0 ? j + kColumns : j;
}

// Pearson r of store rows first.. against expected rows from `row0`, count
// rows, with the stored row read from byte `shift` on.
double CorrelationAt(const std::uint8_t* rows, int first, const ExpectedPicture& e, int row0, int count, int shift) {
  double sg = 0, se = 0, sgg = 0, see = 0, sge = 0;
  for (int y = row0; y < row0 + count; ++y) {
    const std::uint8_t* got = rows + static_cast<std::size_t>(first + y) * kColumns;
    const double* want = e.Levels.data() + static_cast<std::size_t>(y) * kColumns;
    for (int j = 0; j < kColumns; ++j) {
      const double g = got[WrapColumn(j + shift)];
      const double w = want[j];
      sg += g;
      se += w;
      sgg += g * g;
      see += w * w;
      sge += g * w;
    }
  }
  const double n = static_cast<double>(count) * kColumns;
  const double cov = sge - sg * se / n;
  const double vg = sgg - sg * sg / n;
  const double ve = see - se * se / n;
  return vg > 0 && ve > 0 ? cov / std::sqrt(vg * ve) : 0.0;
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

ExpectedPicture ExpectPicture(int height, const std::function<double(int, double)>& levelAt) {
  ExpectedPicture e;
  e.Height = height;
  e.Levels.resize(static_cast<std::size_t>(height) * kColumns);
  // A stored byte stands for 8/3 line points: the source is averaged over
  // them, as a receiver of limited bandwidth cannot do better than that.
  constexpr int kSub = 8;
  for (int y = 0; y < height; ++y) {
    for (int j = 0; j < kColumns; ++j) {
      double sum = 0.0;
      for (int k = 0; k < kSub; ++k) sum += levelAt(y, (j + (k + 0.5) / kSub) / kColumns);
      e.Levels[static_cast<std::size_t>(y) * kColumns + j] = sum / kSub;
    }
  }
  return e;
}

ExpectedPicture ExpectWholeLineRows(const FaxImage& image) {
  return ExpectPicture(image.Height, [&image](int row, double fraction) {
    const int x = std::clamp(static_cast<int>(fraction * image.Width), 0, image.Width - 1);
    return static_cast<double>(image.At(x, row));
  });
}

ExpectedPicture ExpectGenerated(const FaxImage& image, const FaxSignalOptions& options) {
  return ExpectPicture(image.Height,
                       [&](int row, double fraction) { return PictureLineLevel(image, row, fraction, options); });
}

PictureFit MeasurePicture(const LineStore& store, int storedLines, const ExpectedPicture& expected) {
  return MeasurePicture(store.Row(0), storedLines, expected);
}

PictureFit MeasurePicture(const std::uint8_t* rows, int storedLines, const ExpectedPicture& e) {
  PictureFit fit;
  const int height = e.Height;
  if (height <= 0 || storedLines < height) return fit;

  // First line: the row means do not depend on where the line starts.
  std::vector<double> wantMeans(height);
  for (int y = 0; y < height; ++y) {
    double sum = 0;
    for (int j = 0; j < kColumns; ++j) sum += e.Levels[static_cast<std::size_t>(y) * kColumns + j];
    wantMeans[y] = sum / kColumns;
  }
  std::vector<double> gotMeans(storedLines);
  for (int r = 0; r < storedLines; ++r) {
    double sum = 0;
    for (int j = 0; j < kColumns; ++j) sum += rows[static_cast<std::size_t>(r) * kColumns + j];
    gotMeans[r] = sum / kColumns;
  }
  // The row means of a chart of thin lines on white hardly change from row to
  // row, and noise can put the best of them anywhere: the few best first
  // lines are each tried in full.
  std::vector<std::pair<double, int>> candidates;
  for (int offset = 0; offset + height <= storedLines; ++offset) {
    const std::vector<double> got(gotMeans.begin() + offset, gotMeans.begin() + offset + height);
    candidates.emplace_back(Pearson(got, wantMeans), offset);
  }
  std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  constexpr std::size_t kCandidates = 4;
  if (candidates.size() > kCandidates) candidates.resize(kCandidates);

  fit.Correlation = -2;
  for (const auto& [means, candidate] : candidates) {
    (void)means;
    // Line start: every shift on a sample of the rows, then the full picture
    // around the best shift and first line.
    int coarseShift = 0;
    double coarseBest = -1e300;
    const int rowStep = std::max(1, height / 100);
    for (int shift = 0; shift < kColumns; ++shift) {
      double cross = 0;
      for (int y = 0; y < height; y += rowStep) {
        const std::uint8_t* got = rows + static_cast<std::size_t>(candidate + y) * kColumns;
        const double* want = e.Levels.data() + static_cast<std::size_t>(y) * kColumns;
        double mean = 0;
        for (int j = 0; j < kColumns; j += 2) mean += want[j];
        mean /= kColumns / 2;
        for (int j = 0; j < kColumns; j += 2) cross += got[WrapColumn(j + shift)] * (want[j] - mean);
      }
      if (cross > coarseBest) {
        coarseBest = cross;
        coarseShift = shift;
      }
    }
    for (int offset = std::max(0, candidate - 2); offset <= candidate + 2 && offset + height <= storedLines; ++offset) {
      for (int shift = coarseShift - 3; shift <= coarseShift + 3; ++shift) {
        const double r = CorrelationAt(rows, offset, e, 0, height, shift);
        if (r > fit.Correlation) {
          fit.Correlation = r;
          fit.RowOffset = offset;
          fit.ByteShift = WrapColumn(shift);
        }
      }
    }
  }

  // Slant: the best shift of each band of rows, to a fraction of a byte.
  constexpr int kBand = 40;
  constexpr int kReach = 40;
  std::vector<double> centres, shifts;
  for (int y0 = 0; y0 + kBand <= height; y0 += kBand) {
    double best = -2;
    int at = 0;
    double around[2 * kReach + 1];
    for (int d = -kReach; d <= kReach; ++d) {
      around[d + kReach] = CorrelationAt(rows, fit.RowOffset, e, y0, kBand, fit.ByteShift + d);
      if (around[d + kReach] > best) {
        best = around[d + kReach];
        at = d;
      }
    }
    if (best < 0.3) continue;  // a band without structure says nothing
    double refined = at;
    if (at > -kReach && at < kReach) {
      const double a = around[at + kReach - 1], b = around[at + kReach], c = around[at + kReach + 1];
      const double curve = a - 2 * b + c;
      if (curve < 0) refined += 0.5 * (a - c) / curve;
    }
    centres.push_back(y0 + kBand / 2.0);
    shifts.push_back(refined);
    fit.BandShiftPoints.push_back(refined * 8.0 / 3.0);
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
    const double slopeBytes = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    fit.SlantPointsPer100Lines = slopeBytes * 8.0 / 3.0 * 100.0;
  }
  return fit;
}

}  // namespace tarnwell::test

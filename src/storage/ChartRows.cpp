// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ChartRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnwell {

// Collects received chart lines at their own width and hands them back as one grey picture with
// the lead-in and the stop tail trimmed. Enable must run first, since Add drops lines until the
// buffers exist. Add packs rows back to back with a stride of width_, and Take cuts a range of
// rows from that block and empties it. The free functions pick a line width, judge a line by its
// darkness and average a line down to fewer elements.
int ChartWidthForIoc(int ioc) {
  if (ioc == 576) return 1809;
  if (ioc == 288) return 905;
  return std::clamp(static_cast<int>(std::lround(ioc * M_PI)), 1, ChartRows::kMaxWidth);
}

void ChartRows::Enable() {
  if (enabled_) return;
  levels_.resize(static_cast<std::size_t>(kMaxRows) * kMaxWidth);
  lines_.resize(kMaxRows);
  enabled_ = true;
}

void ChartRows::Clear() { rows_ = 0; }

void ChartRows::Add(const std::uint8_t* levels, int width, double start, double period, bool phasing,
                    bool stopHeard) {
  if (!enabled_ || width <= 0 || width > kMaxWidth) return;
  if (width != width_) {
    // A transmission of another index of cooperation cannot share the rows.
    width_ = width;
    rows_ = 0;
  }
  // Tested after the width change above, so a full store still accepts a line of a new width,
  // which starts again at row 0.
  if (rows_ >= kMaxRows) return;
  std::memcpy(levels_.data() + static_cast<std::size_t>(rows_) * width_, levels, static_cast<std::size_t>(width_));
  lines_[static_cast<std::size_t>(rows_)] = Line{start, period, phasing, stopHeard};
  ++rows_;
}

bool LooksLikePhasingLine(const std::uint8_t* levels, int width) {
  if (width <= 0) return false;
  int black = 0, white = 0;
  // Levels 64 to 160 count as neither. With 1000 elements, a phasing line needs at least 800 below
  // 64 and at most 150 above 160.
  for (int k = 0; k < width; ++k) {
    black += levels[k] < 64;
    white += levels[k] > 160;
  }
  // Noise sprinkles a phasing line with light specks; it stays dark.
  return black >= 0.8 * width && white <= 0.15 * width;
}

GreyImage ChartRows::Take(const ChartBounds& bounds, bool keepAll) {
  GreyImage image;
  int first = 0;
  int last = rows_;
  if (!keepAll && rows_ > 0) {
    const Line& head = lines_[0];
    const Line& tail = lines_[static_cast<std::size_t>(rows_ - 1)];
    // Bounds from another transmission than these rows' say nothing of them.
    const bool startHere = bounds.PictureStart >= head.Start && bounds.PictureStart <= tail.Start + tail.Period;
    const bool stopHere = bounds.StopOnset >= head.Start && bounds.StopOnset <= tail.Start + 2 * tail.Period;
    auto middle = [](const Line& l) { return l.Start + 0.5 * l.Period; };
    // Only the unbroken run at the top goes; a row marked as phasing further down stays. A line
    // starting at 1000 with period 400 has its middle at 1200, so a PictureStart of 1250 drops it
    // and 1150 keeps it.
    while (first < last) {
      const Line& l = lines_[static_cast<std::size_t>(first)];
      if (!l.Phasing && !(startHere && middle(l) < bounds.PictureStart)) break;
      ++first;
    }
    while (last > first) {
      const Line& l = lines_[static_cast<std::size_t>(last - 1)];
      if (!l.StopHeard && !(stopHere && middle(l) >= bounds.StopOnset)) break;
      --last;
    }
    if (first >= last) {
      // Nothing but phasing and stop: better the whole than nothing.
      first = 0;
      last = rows_;
    }
  }
  if (last > first) {
    image.Width = width_;
    image.Height = last - first;
    const auto begin = levels_.begin() + static_cast<std::ptrdiff_t>(first) * width_;
    image.Levels.assign(begin, begin + static_cast<std::ptrdiff_t>(image.Height) * width_);
  }
  rows_ = 0;
  return image;
}

void ShrinkLine(const std::uint8_t* in, int inCount, std::uint8_t* out, int outCount) {
  // Shrinking 3 elements to 2 gives a step of 1.5, so the first output is (in[0] + 0.5 * in[1]) /
  // 1.5. outCount must be above zero.
  const double step = static_cast<double>(inCount) / outCount;
  for (int k = 0; k < outCount; ++k) {
    const double from = k * step;
    const double to = std::min<double>(inCount, (k + 1) * step);
    double sum = 0.0;
    int i = static_cast<int>(from);
    for (; i < inCount && i < to; ++i) {
      const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
      sum += overlap * in[i];
    }
    out[k] = static_cast<std::uint8_t>(std::clamp(std::lround(sum / (to - from)), 0L, 255L));
  }
}

}  // namespace tarnwell

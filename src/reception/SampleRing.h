// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The demodulated levels of the last few seconds, addressed by their sample
// number since the receiver started (22050 per second). Sized once; pushing
// a buffer allocates nothing. Main thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarnwell {

class SampleRing {
 public:
  static constexpr int kBits = 17;  // 131072 samples: 5.9 s, over five lines at 60 rpm
  static constexpr std::int64_t kSize = std::int64_t{1} << kBits;

  SampleRing() : data_(static_cast<std::size_t>(kSize), 0.0f) {}

  void Clear() {
    std::fill(data_.begin(), data_.end(), 0.0f);
    end_ = 0;
  }
  template <typename T>
  void Push(const T* values, int count) {
    for (int n = 0; n < count; ++n) data_[static_cast<std::size_t>((end_ + n) & (kSize - 1))] = static_cast<float>(values[n]);
    end_ += count;
  }
  // `count` samples of zero (audio that never arrived).
  void PushZeros(std::int64_t count) {
    const std::int64_t written = std::min(count, kSize);
    for (std::int64_t n = count - written; n < count; ++n) data_[static_cast<std::size_t>((end_ + n) & (kSize - 1))] = 0.0f;
    end_ += count;
  }
  // Sample n; valid for End() - kSize <= n < End().
  float At(std::int64_t n) const { return data_[static_cast<std::size_t>(n & (kSize - 1))]; }
  // Linear interpolation between the samples around t.
  double Interpolate(double t) const {
    const double whole = std::floor(t);
    const std::int64_t n = static_cast<std::int64_t>(whole);
    const double f = t - whole;
    return At(n) + (At(n + 1) - At(n)) * f;
  }
  // Mean of the samples first .. last - 1.
  double Mean(std::int64_t first, std::int64_t last) const {
    if (last <= first) return 0.0;
    double sum = 0.0;
    for (std::int64_t n = first; n < last; ++n) sum += At(n);
    return sum / static_cast<double>(last - first);
  }
  std::int64_t End() const { return end_; }
  bool Holds(std::int64_t first, std::int64_t last) const { return first >= end_ - kSize && first >= 0 && last <= end_; }

 private:
  std::vector<float> data_;
  std::int64_t end_ = 0;  // number of samples pushed so far
};

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The received picture at full resolution: 2280 rows of 1500 levels (row =
// received line, byte 0 = line start), and the work plane of the same shape
// used by the picture operations. Allocated once; main thread only.

#include <cstdint>
#include <vector>

#include "picture/Dimensions.h"

namespace tarnwell {

class LineStore {
 public:
  LineStore()
      : plane_(static_cast<std::size_t>(kStoreRows) * kStoreColumns, 0),
        work_(static_cast<std::size_t>(kStoreRows) * kStoreColumns, 0) {}

  std::uint8_t* Row(int r) { return plane_.data() + static_cast<std::size_t>(r) * kStoreColumns; }
  const std::uint8_t* Row(int r) const { return plane_.data() + static_cast<std::size_t>(r) * kStoreColumns; }
  std::uint8_t* WorkRow(int r) { return work_.data() + static_cast<std::size_t>(r) * kStoreColumns; }
  const std::uint8_t* WorkRow(int r) const { return work_.data() + static_cast<std::size_t>(r) * kStoreColumns; }
  std::uint8_t* Data() { return plane_.data(); }
  const std::uint8_t* Data() const { return plane_.data(); }
  std::uint8_t* WorkPlane() { return work_.data(); }

 private:
  std::vector<std::uint8_t> plane_;
  std::vector<std::uint8_t> work_;
};

}  // namespace tarnwell

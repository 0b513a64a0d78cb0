// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureTurns.h"

#include <algorithm>
#include <cstring>

#include "picture/Dimensions.h"

namespace tarnwell {

namespace {

constexpr std::size_t kPlaneBytes = static_cast<std::size_t>(kStoreRows) * kStoreColumns;

// Square tiles keep both the rows read and the rows written in cache during
// the transpose.
constexpr int kTile = 64;

}  // namespace

void CopyStoreToWorkPlane(LineStore& store) { std::memcpy(store.WorkPlane(), store.Data(), kPlaneBytes); }

void CopyWorkPlaneToStore(LineStore& store) { std::memcpy(store.Data(), store.WorkPlane(), kPlaneBytes); }

void BuildUpright(LineStore& store, int offset) {
  offset = std::clamp(offset, 0, kUprightMaxOffset);
  std::memset(store.Data(), 0, kPlaneBytes);
  // L[390 + k][1499 - i] = W[offset + i][k] for k, i in 0..1499.
  for (int k0 = 0; k0 < kUprightBandLines; k0 += kTile) {
    const int k1 = std::min(k0 + kTile, kStoreColumns);
    for (int i0 = 0; i0 < kUprightBandLines; i0 += kTile) {
      const int i1 = std::min(i0 + kTile, kUprightBandLines);
      for (int k = k0; k < k1; ++k) {
        std::uint8_t* out = store.Row(kUprightMargin + k) + (kStoreColumns - 1);
        for (int i = i0; i < i1; ++i) out[-i] = store.WorkRow(offset + i)[k];
      }
    }
  }
}

void FlipLines(LineStore& store, int n) {
  n = std::clamp(n, 0, kStoreRows);
  CopyStoreToWorkPlane(store);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* source = store.WorkRow(n - 1 - i);
    std::reverse_copy(source, source + kStoreColumns, store.Row(i));
  }
  for (int i = n; i < kStoreRows; ++i) std::memset(store.Row(i), 0, kStoreColumns);
}

}  // namespace tarnwell

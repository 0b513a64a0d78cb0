// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sizes that the whole program shares: the line store, the sweep display and
// the spectrum monitor's picture.

namespace tarnwell {

constexpr int kStoreRows = 2280;     // received lines kept at full resolution
constexpr int kStoreColumns = 1500;  // levels per stored line
constexpr int kDisplayWidth = 760;   // display columns, three lines each
constexpr int kDisplayHeight = 500;  // display rows, three levels each
constexpr int kSpectrumWidth = 100;
constexpr int kSpectrumHeight = 106;

}  // namespace tarnwell

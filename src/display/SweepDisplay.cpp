#include "display/SweepDisplay.h"
namespace tarnwell {
// PLACEHOLDER
void SweepDisplay::HandOver(const std::uint8_t*) {}
void SweepDisplay::DrawCursor() {}
void SweepDisplay::EraseCursor() {}
}  // namespace tarnwell

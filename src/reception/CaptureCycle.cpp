#include "reception/CaptureCycle.h"
namespace tarnwell {
// PLACEHOLDER
bool CaptureCycle::Open() { return false; }
void CaptureCycle::Close() {}
int CaptureCycle::Deliver(const std::int16_t*, std::size_t) { return 0; }
const std::int16_t* CaptureCycle::NextCompleted() const { return nullptr; }
void CaptureCycle::HandBack() {}
int CaptureCycle::CompletedCount() const { return 0; }
}  // namespace tarnwell

#include "display/SpectrumMonitor.h"
namespace tarnwell {
// PLACEHOLDER
SpectrumMonitor::SpectrumMonitor(ReceptionEngine& engine) : e_(engine) {}
void SpectrumMonitor::BuildTables() {}
void SpectrumMonitor::Update() {}
void SpectrumMonitor::MouseUp(bool) {}
}  // namespace tarnwell

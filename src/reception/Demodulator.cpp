#include "reception/Demodulator.h"
namespace tarnwell {
const double kBandPassTaps[kFilterTaps] = {};
const double kHilbertTaps[kFilterTaps] = {};
const double kLowPassTaps[kFilterTaps] = {};
void Demodulator::Process(ReceiverState&) {}  // PLACEHOLDER
}  // namespace tarnwell

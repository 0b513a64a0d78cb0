#include "reception/ToneDetector.h"
namespace tarnwell {
void ToneDetector::Setup(ReceiverState&) {}  // PLACEHOLDER
void ToneDetector::Process(ReceiverState&, int, ToneActions&) {}  // PLACEHOLDER
}  // namespace tarnwell

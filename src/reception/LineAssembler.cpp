#include "reception/LineAssembler.h"
namespace tarnwell {
bool LineAssembler::Process(ReceiverState&, const ReceptionSettings&) { return false; }  // PLACEHOLDER
void LineAssembler::ManualSync(ReceiverState&, int) {}
void LineAssembler::SyncButtonDown(ReceiverState&) {}
void LineAssembler::SyncButtonUp(ReceiverState&) {}
void LineAssembler::SyncLengthChanged(ReceiverState&, std::int32_t) {}
void LineAssembler::DrumSpeedChanged(ReceiverState&, std::int32_t, std::int32_t) {}
}  // namespace tarnwell

#include "storage/AutoSave.h"
namespace tarnwell {
// PLACEHOLDER
void AutoSavePicture(ReceptionEngine&) {}
std::string DateTimeName() { return {}; }
}  // namespace tarnwell

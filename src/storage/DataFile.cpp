#include "storage/DataFile.h"
namespace tarnwell {
// PLACEHOLDER
WriteResult WriteDataFile(std::FILE*, const LineStore&, const PictureHeader&, int, Progress&) { return WriteResult::WriteFailed; }
ReadResult ReadDataFile(std::FILE*, LineStore&, PictureHeader&, Progress&) { return ReadResult::ReadFailed; }
}  // namespace tarnwell

#include "reception/RecordingReader.h"
namespace tarnwell {
// PLACEHOLDER
struct RecordingReader::Impl {};
RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;
bool RecordingReader::Open(const std::string&, std::string& error) { error = "not built"; return false; }
void RecordingReader::Close() {}
std::size_t RecordingReader::Read(std::int16_t*, std::size_t) { return 0; }
int RecordingReader::SourceRateHz() const { return 0; }
int RecordingReader::SourceChannels() const { return 0; }
double RecordingReader::DurationSeconds() const { return 0; }
}  // namespace tarnwell

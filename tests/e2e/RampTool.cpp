// Test tool of the end-to-end capture test: writes the test clip (a ramp of
// every int16 value from -32768 up, 22050 Hz mono WAV) and checks that a raw
// int16 capture dump holds that ramp exactly once, whole and in order.
// Silence around the ramp is allowed.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRateHz = 22050;
constexpr std::size_t kRampSamples = 65536;

std::int16_t RampAt(std::size_t i) { return static_cast<std::int16_t>(static_cast<int>(i) - 32768); }

void PutLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

int Write(const char* path) {
  std::vector<unsigned char> wav;
  const std::uint32_t dataBytes = kRampSamples * 2;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLe(wav, 36 + dataBytes, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);           // PCM
  PutLe(wav, 1, 2);           // mono
  PutLe(wav, kRateHz, 4);
  PutLe(wav, kRateHz * 2, 4);  // bytes per second
  PutLe(wav, 2, 2);           // block
  PutLe(wav, 16, 2);          // bits
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLe(wav, dataBytes, 4);
  for (std::size_t i = 0; i < kRampSamples; ++i) PutLe(wav, static_cast<std::uint16_t>(RampAt(i)), 2);
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int Check(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "FAIL: no capture dump %s\n", path);
    return 1;
  }
  std::vector<std::int16_t> dump;
  unsigned char b[2];
  while (std::fread(b, 1, 2, f) == 2) dump.push_back(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
  std::fclose(f);
  std::printf("dump: %zu samples (%.2f s, %zu buffers of 2205%s)\n", dump.size(), dump.size() / double(kRateHz),
              dump.size() / 2205, dump.size() % 2205 == 0 ? "" : ", NOT whole buffers");
  // Where the ramp starts: -32768 followed by -32767. Exactly one start.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < dump.size(); ++i) {
    if (dump[i] == -32768 && dump[i + 1] == -32767) starts.push_back(i);
  }
  if (starts.size() != 1) {
    std::printf("FAIL: the ramp starts %zu times in the dump (expected once)\n", starts.size());
    return 1;
  }
  const std::size_t at = starts[0];
  std::printf("ramp starts at sample %zu (%.3f s into the capture)\n", at, at / double(kRateHz));
  for (std::size_t i = 0; i < kRampSamples; ++i) {
    if (at + i >= dump.size()) {
      std::printf("FAIL: the dump ends %zu samples into the ramp\n", i);
      return 1;
    }
    if (dump[at + i] != RampAt(i)) {
      std::printf("FAIL: ramp sample %zu is %d, expected %d (lost or repeated audio)\n", i, dump[at + i], RampAt(i));
      return 1;
    }
  }
  // Everything outside the ramp must be near silence: no stray copy of a piece of it.
  std::size_t loud = 0;
  for (std::size_t i = 0; i < dump.size(); ++i) {
    if ((i < at || i >= at + kRampSamples) && (dump[i] > 64 || dump[i] < -64)) ++loud;
  }
  if (loud != 0) {
    std::printf("FAIL: %zu samples outside the ramp are not silence\n", loud);
    return 1;
  }
  std::printf("ok: the whole ramp (%zu samples) once, in order\n", kRampSamples);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  std::fprintf(stderr, "usage: %s write CLIP.wav | check DUMP.raw\n", argv[0]);
  return 2;
}

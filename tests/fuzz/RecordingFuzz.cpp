// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the recording reader over arbitrary bytes, through its real
// path (a file name handed to libsndfile): the bytes live in a memory file.
// Opening either fails with a message or yields samples until the end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "reception/RecordingReader.h"

namespace {
int MemoryFile() {
  static const int fd = memfd_create("tarnwell-fuzz-recording", 0);
  return fd;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = MemoryFile();
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  tarnwell::RecordingReader reader;
  std::string error;
  if (!reader.Open(path, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::int16_t out[2205];
  // A header may promise far more frames than the bytes hold; the reader
  // must stop at the real end. The cap keeps one input short.
  std::size_t total = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::size_t n = reader.Read(out, 2205);
    if (n > 2205) std::abort();
    if (n == 0) break;
    total += n;
  }
  (void)total;
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Makes writes beyond `bytes` fail for this process while it lives: a full
// disk as the program meets it (the write fails with EFBIG instead of the
// process being stopped by SIGXFSZ).

#include <sys/resource.h>

#include <csignal>

namespace tarnwell::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace tarnwell::test

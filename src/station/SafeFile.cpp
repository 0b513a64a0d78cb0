// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarnwell {

bool WriteFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& reason) {
  // In the target's own folder, so that the rename stays within one file system. mkostemp
  // overwrites the X's in place, and the string then holds the real name.
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; ours get the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must it
  // be closed by hand.
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    // Taken before close and unlink, which may change errno.
    reason = std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  // Cleared so that a `write` that fails without a system error is not blamed on an older one.
  errno = 0;
  bool ok = write(file);
  if (!ok) reason = errno != 0 ? std::strerror(errno) : "write error";
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (ok && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) {
    ok = false;
    reason = std::strerror(errno);
  }
  // Closed on every path, but its error counts only when nothing failed earlier, so the first
  // reason is kept.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path and lies in the current folder.
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  // The new file is already in place, so a folder that cannot be opened or synced does not count
  // as a failure.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool WriteTextSafely(const std::string& path, const std::string& text, std::string& reason) {
  return WriteFileSafely(
      path, [&text](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, reason);
}

}  // namespace tarnwell

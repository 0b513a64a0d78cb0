// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tarnwell {

namespace {

namespace fs = std::filesystem;

// Unique names past this many are not tried; the save fails instead.
constexpr int kMaxNumber = 999;

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Makes the folder's entries (the new name) survive a power cut.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives `from` the name `to` unless `to` exists: 0, EEXIST, or the error.
int PlaceWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without that kind of rename: a hard link is just as sure.
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  // Neither (a FAT stick): look first; only another writer at this very
  // moment could still come between.
  struct stat info {};
  if (::lstat(to, &info) == 0) return EEXIST;
  return ::rename(from, to) == 0 ? 0 : errno;
}

}  // namespace

std::string NumberedName(const std::string& path, int number) {
  const fs::path p(path);
  std::string name = p.stem().string();
  name += '-';
  name += std::to_string(number);
  name += p.extension().string();
  return p.has_parent_path() ? (p.parent_path() / name).string() : name;
}

FileWriter::~FileWriter() { Abandon(); }

bool FileWriter::Fail(int error) {
  reason_ = std::strerror(error != 0 ? error : EIO);
  Abandon();
  return false;
}

bool FileWriter::Open(const std::string& path, Naming naming) {
  Abandon();
  target_ = path;
  path_ = path;
  naming_ = naming;
  reason_.clear();
  // A FIFO or a device would be replaced by a plain file; a folder cannot be.
  struct stat info {};
  if (naming == Naming::Replace && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return Fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

  std::string name = fs::path(path).filename().string();
  temporary_ = (fs::path(FolderOf(path)) / ("." + name + ".tmp-XXXXXX")).string();
  const int fd = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    return Fail(error);
  }
  // mkostemp makes the file private; the finished file gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  return true;
}

bool FileWriter::Place() {
  if (naming_ == Naming::Replace) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temporary_.clear();
    return true;
  }
  for (int number = 1; number <= kMaxNumber; ++number) {
    const std::string candidate = number == 1 ? target_ : NumberedName(target_, number);
    const int error = PlaceWithoutReplacing(temporary_.c_str(), candidate.c_str());
    if (error == EEXIST) continue;
    if (error != 0) return Fail(error);
    temporary_.clear();
    path_ = candidate;
    return true;
  }
  return Fail(EEXIST);
}

bool FileWriter::Commit() {
  if (file_ == nullptr) {
    if (reason_.empty()) reason_ = std::strerror(EBADF);
    return false;
  }
  // A write that failed on the way left its reason in errno.
  const int earlier = errno;
  if (std::ferror(file_) != 0) return Fail(earlier);
  // A full disk often shows only when the last buffer goes out, or at the sync.
  if (std::fflush(file_) != 0) return Fail(errno);
  if (::fsync(::fileno(file_)) != 0) return Fail(errno);
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) return Fail(errno);
  if (!Place()) return false;
  SyncFolder(FolderOf(path_));
  return true;
}

void FileWriter::Abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way every file of the program is written: under a temporary name
// beside its target, flushed and synced, then given its name and the folder
// synced. A crash, a full disk or a folder that went away leaves either the
// old file or the new one, never a part of one, and never a stray temporary
// of this run. Any thread; one writer per file.

#include <cstdio>
#include <string>

namespace tarnwell {

class FileWriter {
 public:
  // How the finished file takes its name.
  enum class Naming {
    Replace,  // the target itself, replacing a plain file of that name
    Unique,   // the target if free, else "name-2.ext", "name-3.ext", ...:
              // an existing file is never replaced
  };

  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates the temporary beside `path`. False, with Reason(), when the
  // folder cannot take it or `path` names something that is not a plain
  // file (a folder, a FIFO, a device).
  bool Open(const std::string& path, Naming naming = Naming::Replace);

  // The buffered stream onto the temporary; null before Open.
  std::FILE* Stream() const { return file_; }

  // Flushes, syncs and closes the temporary, names it and syncs the folder.
  // False, with Reason(), when any step failed (a write error counts too);
  // the temporary is removed then and no file of the target's name changed.
  bool Commit();

  // Removes the temporary without naming it (the destructor does the same).
  void Abandon();

  // The finished file's name (with its suffix when Unique had to add one).
  const std::string& Path() const { return path_; }
  // The system's words for the failure, "" while none.
  const std::string& Reason() const { return reason_; }

 private:
  bool Fail(int error);
  bool Place();

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
  std::string path_;
  std::string reason_;
  Naming naming_ = Naming::Replace;
};

// A name of the form "name-N.ext" for N = 2, 3, ... beside `path`
// ("name.ext"): the candidates Unique naming tries after the target itself.
std::string NumberedName(const std::string& path, int number);

}  // namespace tarnwell

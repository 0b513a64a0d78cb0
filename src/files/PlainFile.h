// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a named file for reading only when it is a plain file. A FIFO, a
// device or a folder given by mistake is refused at once: the open does not
// wait for a writer that never comes. Any thread.

#include <cstdio>
#include <string>

namespace tarnwell {

// A descriptor open for reading (blocking again, close-on-exec), or -1 with
// `reason` in the system's words ("Not a regular file" for a FIFO, a device
// or a folder).
int OpenPlainFile(const std::string& path, std::string& reason);

// The same as a buffered stream; null with `reason` on failure.
std::FILE* OpenPlainStream(const std::string& path, std::string& reason);

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <filesystem>

namespace tarnwell::test {

// Returns the folder compiled in at build time once it proves a directory; filesystem errors do
// not throw.
std::string SharedDir() {
#ifdef TARNWELL_SHARED_DIR
  std::error_code ec;
  if (std::filesystem::is_directory(TARNWELL_SHARED_DIR, ec)) return TARNWELL_SHARED_DIR;
#endif
  return {};
}

}  // namespace tarnwell::test

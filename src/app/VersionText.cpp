// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/VersionText.h"

#include "TarnwellVersion.h"

namespace tarnwell {

// Joins the caller's program name to the built-in version and a fixed notice, ending in a newline
// since fputs adds none.
std::string VersionText(const std::string& program) {
  // The std::string must come first: + cannot join two plain literals.
  return program + " " + kVersion +
         "\n"
         "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The --version text of both programs. Plain C++, any thread.

#include <string>

namespace tarnwell {

// "<program> <version>" and the licence notice, one line each.
std::string VersionText(const std::string& program);

}  // namespace tarnwell

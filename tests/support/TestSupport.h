// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by engine tests and benchmarks.
#include <string>

namespace tarnwell::test {

// The shared folder beside the project (fixtures), or "" when it is absent.
std::string SharedDir();

}  // namespace tarnwell::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes a list of recordings on several threads at once: one recording per
// thread, each with its own receiver. What is printed about a recording (its
// picture lines and complaints) stays together and the recordings follow
// the order given: the first unfinished one prints as it goes, the others
// hold their lines until it is their turn. Errors of one recording do not
// stop the others.

#include <cstdio>
#include <string>
#include <vector>

#include "app/DecodeOptions.h"

namespace tarnwell {

struct BatchSummary {
  int DecodedFiles = 0;      // recordings that could be read
  int UnreadableFiles = 0;
  int SaveFailures = 0;      // pictures that could not be saved
  int Pictures = 0;
  double AudioSeconds = 0.0;
};

// Threads used for `jobs` (0: one per processor core) and `recordings`.
int BatchThreads(int jobs, std::size_t recordings);

// Decodes every input of `options` (standard input for "-") on
// BatchThreads(options.Jobs, ...) threads; picture lines go to `out`,
// complaints to `err`.
BatchSummary DecodeBatch(const DecodeOptions& options, std::FILE* out, std::FILE* err);

}  // namespace tarnwell

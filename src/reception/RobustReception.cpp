// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustReception.h"

#include <cstdio>

namespace tarnwell {

std::string RobustReception::ClockText() const {
  const char* source = nullptr;
  switch (Lines.Source()) {
    case RobustLineAssembler::ClockSource::Nominal: return {};
    case RobustLineAssembler::ClockSource::Manual: source = "given"; break;
    case RobustLineAssembler::ClockSource::Phasing: source = "phasing"; break;
    case RobustLineAssembler::ClockSource::SyncBar: source = "sync bar"; break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f ppm (%s)", Lines.ClockOffsetPpm(), source);
  return text;
}

}  // namespace tarnwell

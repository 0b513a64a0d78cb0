// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/UiText.h"

#include <utility>

namespace tarnwell {
namespace {
// Looks texts up through one process-wide translator, built on first use and empty until
// SetUiTranslator assigns it; tr and SetUiTranslator share it without a lock.
UiTranslator& Translator() {
  static UiTranslator translator;
  return translator;
}
}  // namespace
}  // namespace tarnwell

std::string UiText::tr(const char* source) {
  const tarnwell::UiTranslator& translator = tarnwell::Translator();
  if (translator) {
    std::string text = translator(source);
    if (!text.empty()) return text;
  }
  return source;
}

namespace tarnwell {

std::string WithArgument(std::string text, std::string_view value) {
  const std::size_t at = text.find("%1");
  // Only the first "%1" is replaced; a text without one comes back unchanged and `value` is
  // dropped.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

void SetUiTranslator(UiTranslator translator) { Translator() = std::move(translator); }

}  // namespace tarnwell

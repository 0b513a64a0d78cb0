// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's texts produced by the engine (progress texts, questions,
// error messages, captions it decides). They are written in Japanese, the
// interface's source language, and reach the screen through UiText::tr, so
// that the window layer can put them into the operator's language. The
// texts drawn into pictures and written into files do not go through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Outside the project's namespace on purpose: the translation tools name a
// text's context after the class as they resolve it, and they cannot always
// see through namespaces; a global name resolves the same everywhere.
struct UiText {
  // `source` in the interface language: itself while no translator is set or
  // the translator has none. Called with a string literal, so that the
  // translation tools find the text.
  static std::string tr(const char* source);
};

namespace tarnwell {

using ::UiText;

// Turns a source text into the interface language; returns an empty string
// when it has no translation for it.
using UiTranslator = std::function<std::string(const char* source)>;

// `text` with its "%1" replaced by `value`: a name or number inside a
// sentence stays where the translation puts it.
std::string WithArgument(std::string text, std::string_view value);

// Set once at start-up, before any receiver or decoder thread runs; an empty
// function goes back to the source texts.
void SetUiTranslator(UiTranslator translator);

}  // namespace tarnwell

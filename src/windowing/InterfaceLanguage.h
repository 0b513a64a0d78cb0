// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language. The texts are written in Japanese and stay so
// under a Japanese or the C locale; under any other locale the operator
// reads English, which a radio amateur anywhere is more likely to read
// than Japanese. The translations are built into the program.
#pragma once

#include <QLocale>
#include <QString>

namespace tarnwell {

// "ja" or "en": the language the interface uses under `locale`.
QString InterfaceLanguageFor(const QLocale& locale);

// Puts the windows' texts and the engine's texts into the language for
// `locale` (and back to the source texts for Japanese). Returns false when
// the built-in translation cannot be loaded; the texts then stay Japanese.
// Main thread, before any window is built; may be called again (tests).
bool InstallInterfaceLanguage(const QLocale& locale);

}  // namespace tarnwell

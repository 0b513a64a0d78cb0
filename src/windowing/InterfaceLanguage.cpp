// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QTranslator>

#include "picture/UiText.h"

namespace tarnwell {

namespace {
// Chooses Japanese or English for a locale and switches Qt's texts and the engine's together. One
// static translator serves repeated calls, so a later call can take out what an earlier one
// installed.
QTranslator& Translator() {
  static QTranslator translator;
  return translator;
}
}  // namespace

QString InterfaceLanguageFor(const QLocale& locale) {
  const QLocale::Language language = locale.language();
  return language == QLocale::Japanese || language == QLocale::C ? QStringLiteral("ja") : QStringLiteral("en");
}

bool InstallInterfaceLanguage(const QLocale& locale) {
  QTranslator& translator = Translator();
  QCoreApplication::removeTranslator(&translator);
  // Both halves are reset before anything can return, so the Japanese case and a failed load end
  // with the source texts.
  SetUiTranslator({});
  if (InterfaceLanguageFor(locale) == QStringLiteral("ja")) return true;
  if (!translator.load(QStringLiteral(":/i18n/tarnwell_en.qm"))) return false;
  QCoreApplication::installTranslator(&translator);
  // The engine's texts share one context, named after their class.
  SetUiTranslator([](const char* source) {
    return QCoreApplication::translate("UiText", source).toStdString();
  });
  return true;
}

}  // namespace tarnwell

// SPDX-License-Identifier: GPL-3.0-or-later
// The English translation stays complete as texts are added and changed:
// every Japanese text in the sources is marked for translation and has a
// finished English text that keeps what the program parses out of it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "windowing/InterfaceLanguage.h"

namespace {

// Compares the committed English catalogue with the program's sources in two independent ways. One
// test runs the translation tool on a copy of the catalogue and compares both as maps keyed by
// context and source text. The other scans the source files itself for Japanese string literals
// and looks each one up in the catalogue's source texts. Both collect their findings in a list, so
// one run reports them together. The paths of the source tree and the tool come from environment
// variables.
struct Message {
  QString translation;
  bool finished = false;
};
// context + "\x1f" + source -> message
using Catalogue = QMap<QString, Message>;

// Fills out in a single pass: the context name stays in force for the messages after it, and a
// message is stored when its end tag is reached. A repeated key replaces the earlier entry. On a
// parse error the result is false, and out may already hold the messages read before it.
bool ReadCatalogue(const QString& path, Catalogue& out, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  QXmlStreamReader xml(&file);
  QString context, source;
  Message message;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("name")) context = xml.readElementText();
      if (xml.name() == QLatin1String("message")) message = Message{};
      if (xml.name() == QLatin1String("source")) source = xml.readElementText();
      if (xml.name() == QLatin1String("translation")) {
        // The attribute has to be read first, because readElementText moves the reader on to the
        // end tag. A finished message carries no type, so any type at all counts as not finished.
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        message.finished = type.isEmpty();
        message.translation = xml.readElementText();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
      out.insert(context + QChar(0x1f) + source, message);
    }
  }
  if (xml.hasError()) error = path + QStringLiteral(": ") + xml.errorString();
  return !xml.hasError();
}

// An unset variable gives an empty string, and opening the catalogue below it then decides whether
// the test goes on.
QString SourceDir() { return QString::fromLocal8Bit(qgetenv("TARNWELL_SOURCE_DIR")); }

}  // namespace

class TranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void languageForLocale();
  void catalogueMatchesTheSources();
  void everyJapaneseLiteralIsTranslated();
};

// Japanese where it is read and under the C locale (the texts as they always
// were), English everywhere else.
void TranslationsTest::languageForLocale() {
  const struct {
    const char* locale;
    const char* language;
  } cases[] = {{"C", "ja"}, {"ja_JP", "ja"}, {"en_GB", "en"}, {"en_US", "en"}, {"de_DE", "en"}, {"pt_BR", "en"}};
  for (const auto& c : cases)
    QCOMPARE(tarnwell::InterfaceLanguageFor(QLocale(QString::fromLatin1(c.locale))), QString::fromLatin1(c.language));
}

// The committed catalogue is what the translation tool finds in the sources
// today, and every message in it has a finished English text.
void TranslationsTest::catalogueMatchesTheSources() {
  const QString ts = SourceDir() + QStringLiteral("/translations/tarnwell_en.ts");
  Catalogue committed;
  QString error;
  QVERIFY2(ReadCatalogue(ts, committed, error), qPrintable(error));
  QVERIFY(!committed.isEmpty());

  QTemporaryDir work;
  const QString fresh = work.filePath(QStringLiteral("fresh.ts"));
  // The tool updates the file it is given, so it works on a copy that already holds the
  // translations. Starting from an empty file would make every text look untranslated.
  QVERIFY(QFile::copy(ts, fresh));
  // The copy takes over the permissions of the original, which may be read-only, and the tool must
  // be able to write it.
  QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner);
  // Without -no-obsolete, texts gone from the sources would stay in the copy, and the loop that
  // looks for them could not tell.
  QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                        QStringLiteral("-no-obsolete"), QStringLiteral("-recursive"),
                        SourceDir() + QStringLiteral("/src"), QStringLiteral("-ts"), fresh};
  QProcess lupdate;
  lupdate.start(QString::fromLocal8Bit(qgetenv("TARNWELL_LUPDATE")), arguments);
  // Waits up to two minutes. The result is also false when the process could not be started.
  QVERIFY2(lupdate.waitForFinished(120000), "the translation tool did not finish");
  QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
  Catalogue found;
  QVERIFY2(ReadCatalogue(fresh, found, error), qPrintable(error));

  QStringList problems;
  for (auto it = found.cbegin(); it != found.cend(); ++it) {
    const QString where = QString(it.key()).replace(QChar(0x1f), QStringLiteral(": "));
    // A new text also lacks a translation, so it is reported here and not a second time below.
    if (!committed.contains(it.key())) problems << QStringLiteral("new text, not in the catalogue: ") + where;
    else if (!it->finished || it->translation.isEmpty()) problems << QStringLiteral("not translated: ") + where;
  }
  for (auto it = committed.cbegin(); it != committed.cend(); ++it)
    if (!found.contains(it.key()))
      problems << QStringLiteral("no longer in the sources: ") + QString(it.key()).replace(QChar(0x1f), QStringLiteral(": "));
  // Filters are split at "|" and numbers or names go in at "%1".
  for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
    const QString source = it.key().section(QChar(0x1f), 1);
    // Bars must agree in number, while for "%1" it is enough that both texts have it or both lack
    // it. A source "a|b|c" needs a translation with two bars.
    if (source.count(QLatin1Char('|')) != it->translation.count(QLatin1Char('|')) ||
        source.contains(QStringLiteral("%1")) != it->translation.contains(QStringLiteral("%1")))
      problems << QStringLiteral("translation changes the text's fields: ") + source;
  }
  QVERIFY2(problems.isEmpty(),
           qPrintable(problems.join(QLatin1Char('\n')) +
                      QStringLiteral("\n(cmake --build build --target update_translations, then translate)")));
}

// A Japanese literal that the translation tool does not see stays Japanese
// in the English interface. Only the texts drawn into pictures and the font
// names are meant to.
void TranslationsTest::everyJapaneseLiteralIsTranslated() {
  Catalogue committed;
  QString error;
  QVERIFY2(ReadCatalogue(SourceDir() + QStringLiteral("/translations/tarnwell_en.ts"), committed, error),
           qPrintable(error));
  QString allSources;
  // The null character after each text keeps a literal from matching across the end of one text
  // and the start of the next.
  for (auto it = committed.cbegin(); it != committed.cend(); ++it) allSources += it.key().section(QChar(0x1f), 1) + QChar(0);

  const QStringList kept{QStringLiteral("掃引中..."), QStringLiteral("ＭＳゴシック"), QStringLiteral("ＭＳ Ｐゴシック")};
  // Matches a quoted literal with at least one character in the two ranges. A backslash is
  // consumed together with the character after it, so an escaped quote does not end the literal.
  // The pattern itself contains a bracket followed by a quote, hence the raw string's own
  // delimiter.
  const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*[\x{3000}-\x{9fff}\x{ff00}-\x{ffef}](?:[^"\\\n]|\\.)*)")re"));
  QStringList problems;
  QDirIterator files(SourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  int checked = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      QString line = lines[i];
      const qsizetype comment = line.indexOf(QStringLiteral("//"));
      // An even number of quotes before the slashes means they stand outside a string and start a
      // comment. In f("a//b") one quote precedes them, so the line is kept whole.
      if (comment >= 0 && line.left(comment).count(QLatin1Char('"')) % 2 == 0) line.truncate(comment);
      auto matches = literal.globalMatch(line);
      while (matches.hasNext()) {
        // The source spells a line break as backslash and n, while the catalogue holds the real
        // character.
        const QString text = matches.next().captured(1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        ++checked;
        // Kept texts must match as a whole, catalogue texts may merely contain the literal. A long
        // text split over several source lines is one entry in the catalogue, and each piece is
        // found inside it.
        if (kept.contains(text) || allSources.contains(text)) continue;
        // The text goes in last, since it may contain "%1" itself, which a later arg call would
        // replace.
        problems << QStringLiteral("%1:%2: %3").arg(QDir(SourceDir()).relativeFilePath(path)).arg(i + 1).arg(text);
      }
    }
  }
  // Kept literals count too, so zero means that the scan read nothing useful and the empty problem
  // list proves nothing.
  QVERIFY2(checked > 0, "no Japanese literal found: wrong source folder?");
  QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("not marked for translation:\n") + problems.join(QLatin1Char('\n'))));
}

// Needs no display: reading files and running a process work with a core application alone.
QTEST_GUILESS_MAIN(TranslationsTest)
#include "TranslationsTest.moc"

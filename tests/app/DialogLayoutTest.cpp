// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog holds its texts in both interface languages: no caption wider
// than its control or running out of the dialog.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <string>

#include "support/WindowTestSupport.h"
#include "display/ReceivedPicture.h"
#include "windowing/InterfaceLanguage.h"
#include "picture/Seams.h"
#include "windowing/ProgressWindow.h"
#include "reception/DeviceChangeNotice.h"
#include "reception/InputDeviceDialog.h"
#include "settings/DetailSettingsDialog.h"
#include "storage/AutoSaveDialog.h"
#include "storage/ExportDialog.h"
#include "storage/FileChooserDialog.h"
#include "views/ColourChoice.h"
#include "views/ColourDialog.h"

using namespace tarnwell;

namespace {

// The texts of `top`'s visible controls that do not fit: wider than their
// control, or running past the edge of the control's parent. (The controls'
// places are the same in every language; their texts are not.)
QStringList CutTexts(QWidget* top) {
  QStringList problems;
  const auto describe = [](const QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
  };
  for (QWidget* w : top->findChildren<QWidget*>()) {
    // Hidden controls show no text, and a child that is a window of its own has no place inside
    // `top`, so neither is measured.
    if (!w->isVisibleTo(top) || w->isWindow()) continue;
    QStringList texts;
    int padding = 0;  // what the control needs beside its text
    // A label that wraps its words matches none of the branches, so its texts stay empty and it is
    // not measured.
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
      // horizontalAdvance() takes a string as one line, so the lines of a label are measured one
      // by one.
      texts = label->text().split(QLatin1Char('\n'));
      padding = 2 * label->margin();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      texts << group->title();
      padding = 16;  // the frame's corner before the title
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // The & marks the shortcut letter and is not drawn; counted, it would make the text look too
      // wide.
      texts << button->text().remove(QLatin1Char('&'));
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) padding = 20;  // the indicator
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
      padding = 24;  // the arrow and the frame
    }
    const QWidget* parent = w->parentWidget();
    for (const QString& text : texts) {
      // A check box text of 90 px needs 90 + 20 = 110. In a control 100 wide it is reported as too
      // wide; in one 120 wide at x 250 of a parent 350 wide it ends at 360 and is reported as
      // running past the edge.
      const int needed = w->fontMetrics().horizontalAdvance(text) + padding;
      if (needed > w->width())
        problems << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(describe(w), text).arg(needed).arg(w->width());
      else if (parent != nullptr && w->x() + needed > parent->width())
        problems << QStringLiteral("%1: \"%2\" runs past the edge of %3").arg(describe(w), text, describe(parent));
    }
  }
  return problems;
}

}  // namespace

// Qt Test runs dialogsHoldTheirTexts once for each row of its _data slot; each run builds one
// dialog in the row's language and measures it with CutTexts.
class DialogLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogsHoldTheirTexts_data();
  void dialogsHoldTheirTexts();
};

void DialogLayoutTest::dialogsHoldTheirTexts_data() {
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<bool>("english");
  // Eight dialogs in two languages give sixteen rows. A name added here needs its own branch in
  // the test, because one that matches no branch ends in the last else and builds TForm10.
  for (const char* dialog : {"TForm2", "TForm3", "TForm4", "TForm5", "TForm6", "TForm8", "TForm9", "TForm10"}) {
    QTest::addRow("%s", dialog) << QString::fromLatin1(dialog) << false;
    QTest::addRow("%s en", dialog) << QString::fromLatin1(dialog) << true;
  }
}

void DialogLayoutTest::dialogsHoldTheirTexts() {
  QFETCH(QString, dialog);
  QFETCH(bool, english);
  // The language comes first, so that it is in force when the dialog is built.
  QVERIFY(InstallInterfaceLanguage(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : QLocale(QLocale::Japanese, QLocale::Japan)));
  // Everything a dialog may be given is declared before `window` and so outlives it, even when a
  // failed check returns early.
  QWidget owner;
  ReceptionSettings settings;
  AutoSaveOptions autoSave;
  bool restart = false;
  ExportChoice exportChoice;
  ReceiverState state;
  Seams seams;
  ReceivedPicture picture(state, seams);
  ColourChoice colour(picture);
  std::string workFolder = QDir::tempPath().toStdString();
  test::RecordingMessages messages;
  InputDeviceHooks hooks;
  // Fixed names, so that what TForm9 gets from this hook does not depend on the sound devices of
  // the machine.
  hooks.Sources = [] {
    return std::vector<SoundSource>{{"alsa_input.usb-CODEC-00.mono", "USB Audio CODEC", false},
                                    {"sdr_out.monitor", "Monitor of SDR receiver output", true}};
  };

  std::unique_ptr<QWidget> window;
  if (dialog == QLatin1String("TForm2")) {
    auto progress = std::make_unique<TForm2>(&owner);
    // The longest progress text of the English interface.
    progress->Show(english ? "Sending the picture to the printer..." : "画像をプリンタへ出力中...");
    window = std::move(progress);
  } else if (dialog == QLatin1String("TForm3")) {
    window = std::make_unique<TForm3>(workFolder, messages);
  } else if (dialog == QLatin1String("TForm4")) {
    window = std::make_unique<TForm4>(settings);
  } else if (dialog == QLatin1String("TForm5")) {
    window = std::make_unique<TForm5>(colour);
  } else if (dialog == QLatin1String("TForm6")) {
    window = std::make_unique<TForm6>(exportChoice);
  } else if (dialog == QLatin1String("TForm8")) {
    window = std::make_unique<TForm8>(autoSave, restart);
  } else if (dialog == QLatin1String("TForm9")) {
    window = std::make_unique<TForm9>(settings, hooks);
  } else {
    window = std::make_unique<TForm10>();
  }
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  // Set to a folder, the variable makes each row leave a picture there, such as TForm2.png or
  // TForm2-en.png.
  const QString shots = QString::fromLocal8Bit(qgetenv("TARNWELL_DIALOG_SHOTS"));  // for a look by eye
  if (!shots.isEmpty())
    window->grab().save(QStringLiteral("%1/%2%3.png").arg(shots, dialog, english ? QStringLiteral("-en") : QString()));
  const QStringList problems = CutTexts(window.get());
  // A failed QVERIFY2 returns at once, so the dialog is destroyed and Japanese put back before the
  // findings are judged.
  window.reset();
  InstallInterfaceLanguage(QLocale(QLocale::Japanese, QLocale::Japan));
  QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the window tests drive it: a fake audio source, scripted
// messages and chooser, and every pass's samples recorded. Main thread only.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ReceptionEngine.h"
#include "windowing/InterfaceLanguage.h"
#include "windowing/ProgressWindow.h"
#include "support/FakeChooser.h"
#include "support/WindowTestSupport.h"

namespace tarnwell::test {

// The interface in English for one test, Japanese again afterwards.
struct InterfaceLanguageGuard {
  explicit InterfaceLanguageGuard(bool english) {
    if (english) QVERIFY(InstallInterfaceLanguage(QLocale(QLocale::English, QLocale::UnitedKingdom)));
  }
  ~InterfaceLanguageGuard() { InstallInterfaceLanguage(QLocale(QLocale::Japanese, QLocale::Japan)); }
};

// A main window fed by a FakeSource, recording every pass's samples.
struct Harness {
  explicit Harness(bool sourceStarts = true, std::string inputPath = {}, std::string dataFile = {}) {
    probe.startSucceeds = sourceStarts;
    MainWindowOptions options;
    options.SettingsPath = settingsPath.empty() ? "-" : settingsPath;  // never a real settings file
    if (inputPath.empty()) {
      options.MakeSource = [this] { return std::make_unique<FakeSource>(probe); };
    } else {
      options.InputPath = std::move(inputPath);
    }
    options.PassTap = [this](const std::int16_t* samples, int count) {
      ++passDepth;
      maxPassDepth = std::max(maxPassDepth, passDepth);
      tapped.insert(tapped.end(), samples, samples + count);
      if (duringPass) duringPass();
      --passDepth;
    };
    options.MessagesOverride = &messages;
    options.DataFilePath = std::move(dataFile);
    options.AutoSaveDialogOverride = [this] { return autoSaveDialogAnswer; };
    if (!realChooser) options.ChooserOverride = &chooser;
    window = std::make_unique<TForm1>(std::move(options));
  }

  ReceptionEngine& Engine() { return window->Engine(); }

  // Shows the window with its progress window, as the program does.
  void ShowWithProgress() {
    progress = std::make_unique<TForm2>(window.get());
    window->SetProgressWindow(progress.get());
    window->show();
  }
  template <typename T = QWidget>
  T* Find(const char* name) { return window->findChild<T*>(QString::fromLatin1(name)); }

  // The tapped samples are exactly the first `buffers` buffers delivered.
  bool TappedInOrder(int buffers) const {
    if (tapped.size() != static_cast<std::size_t>(buffers) * kBufferSamples) return false;
    for (std::size_t i = 0; i < tapped.size(); ++i)
      if (tapped[i] != static_cast<std::int16_t>(i % 30000)) return false;
    return true;
  }

  static inline bool realChooser = false;  // the next harness uses the real file chooser
  static inline std::string settingsPath;  // empty: no settings file at all
  SourceProbe probe;
  RecordingMessages messages;
  std::string chooserFolder;
  tarnwell::test::FakeChooser chooser{chooserFolder, messages};  // no script: every use is cancelled
  bool autoSaveDialogAnswer = false;
  std::vector<std::int16_t> tapped;
  std::function<void()> duringPass;
  int passDepth = 0;
  int maxPassDepth = 0;
  std::unique_ptr<TForm1> window;
  std::unique_ptr<TForm2> progress;  // a child of the window, so it goes first
};

inline QString CaptionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return QString();
}

}  // namespace tarnwell::test

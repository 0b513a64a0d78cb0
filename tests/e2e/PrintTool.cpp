// SPDX-License-Identifier: GPL-3.0-or-later
// Prints a known test picture by pressing the main window's "印刷" button:
// eight bands of 285 lines each, levels 0, 32, ..., 224 from line 0 down, in
// Monotone, so the page must show eight grey bands getting lighter from top
// to bottom. The window is the program's own, with a silent stand-in for the
// sound card. Meant for the print end-to-end script, which runs it with
// TARNWELL_TEST_PRINT_DIALOG=1 against a private CUPS server. Exit status 0
// when the job went out, 1 when printing failed or was refused (the reason
// is on stderr as "MESSAGE: ...").
// With --accept-dialog the real print dialog is shown and its OK pressed
// once it is up, instead of skipping it.

#include <QApplication>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/MainWindow.h"
#include "app/ReceptionEngine.h"
#include "picture/Dimensions.h"
#include "picture/Palette.h"
#include "windowing/ProgressWindow.h"
#include "support/WindowTestSupport.h"
#include "support/OwnedAccess.h"

namespace {

// Messages as the script reads them; any error means the print failed.
class ScriptMessages : public tarnwell::Messages {
 public:
  void Beep() override {}
  void Error(std::string_view text) override {
    std::fprintf(stderr, "MESSAGE: %.*s\n", static_cast<int>(text.size()), text.data());
    ++errors;
  }
  bool Confirm(std::string_view text) override {
    std::fprintf(stderr, "MESSAGE: %.*s\n", static_cast<int>(text.size()), text.data());
    return true;
  }
  int errors = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace tarnwell;

  test::SourceProbe probe;
  ScriptMessages messages;
  MainWindowOptions options;
  options.SettingsPath = "-";
  options.MakeSource = [&probe] { return std::make_unique<test::FakeSource>(probe); };
  options.MessagesOverride = &messages;
  TForm1 window(std::move(options));
  auto* progress = new TForm2(&window);
  window.SetProgressWindow(progress);

  ReceptionEngine& e = window.Engine();
  e.Picture.ColourType = Monotone;
  e.Picture.ColourInvert = false;
  constexpr int kBands = 8;
  for (int n = 0; n < kStoreRows; ++n) {
    const int band = n * kBands / kStoreRows;
    std::memset(e.Picture.Store.Row(n), 32 * band, kStoreColumns);
  }
  test::Set(e.State.LineCount, kStoreRows - 1);
  test::Set(e.State.PictureLoaded, 1);
  window.show();

  if (argc > 1 && std::strcmp(argv[1], "--accept-dialog") == 0) {
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [poll] {
      if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
        std::fprintf(stderr, "PRINT DIALOG: shown, accepting\n");
        poll->stop();
        dialog->accept();
      }
    });
    poll->start(50);
  }

  bool pressed = false;
  QTimer::singleShot(100, &window, [&] {
    auto* button7 = window.findChild<QPushButton*>(QStringLiteral("Button7"));
    if (button7 != nullptr && button7->isEnabled()) {
      pressed = true;
      button7->click();  // returns when the job is out or has failed
    }
    window.close();
  });
  app.exec();
  if (!pressed) {
    std::fprintf(stderr, "MESSAGE: the print button could not be pressed\n");
    return 1;
  }
  return messages.errors == 0 ? 0 : 1;
}

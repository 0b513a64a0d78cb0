// Prints a known test picture through the real printer seam: eight bands of
// 285 lines each, levels 0, 32, ..., 224 from line 0 down, in Monotone, so
// the page must show eight grey bands getting lighter from top to bottom.
// Meant for the print end-to-end script, which runs it with
// TARNWELL_TEST_PRINT_DIALOG=1 and TARNWELL_TEST_MESSAGES=1 against a private
// CUPS server. Exit status 0 when the job went out, 1 when printing failed
// or was refused (the reason is on stderr as "MESSAGE: ...").
// With --accept-dialog the real print dialog is shown and its OK pressed
// once it is up, instead of skipping it.

#include <QApplication>
#include <QPrintDialog>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "display/ReceivedPicture.h"
#include "picture/Dimensions.h"
#include "picture/Palette.h"
#include "picture/QtMessages.h"
#include "storage/Printing.h"
#include "storage/QtPrinter.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace tarnwell;

  ReceiverState state;
  Seams seams;
  ReceivedPicture picture(state, seams);
  picture.ColourType = Monotone;
  picture.ColourInvert = false;
  constexpr int kBands = 8;
  for (int n = 0; n < kStoreRows; ++n) {
    const int band = n * kBands / kStoreRows;
    std::memset(picture.Store.Row(n), 32 * band, kStoreColumns);
  }
  state.LineCount = kStoreRows - 1;

  QtMessages messages;
  seams.Set(nullptr, &messages, nullptr);
  QtPrinter printer(nullptr, messages);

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
  const bool printed = PrintReceivedPicture(picture, printer, seams, PrintLock{});
  return printed ? 0 : 1;
}

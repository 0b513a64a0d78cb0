// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer seam on the real printing system: Qt's print dialog and
// printer, which hand the page to CUPS when the document ends. The dialog's
// choices (printer, copies) are kept for the next print while the program
// runs. With TARNWELL_TEST_PRINT_DIALOG=1 in the environment the dialog is
// not shown and is taken as accepted with the default printer, so scripted
// runs print without a person. Main thread only.

#include <QPointer>
#include <QPrinter>
#include <QWidget>

#include <memory>
#include <string>

#include "picture/Messages.h"
#include "storage/Printing.h"
#include "picture/UiText.h"

class QPainter;

namespace tarnwell {

class QtPrinter : public Printer {
 public:
  // `parent` is the window the dialog belongs to (may be null); `messages`
  // shows the warning when no printer is installed.
  QtPrinter(QWidget* parent, Messages& messages);
  ~QtPrinter() override;

  bool ChoosePrinter() override;
  bool BeginDocument() override;
  bool DrawPicture(const Bitmap24& picture) override;
  bool EndDocument() override;
  std::string ErrorText() const override { return error_; }

  QPrinter& Device() { return printer_; }

 private:
  // The reason CUPS gave for its last request, when that request failed.
  static std::string CupsFailure();
  bool PrintsThroughCups() const;

  QPointer<QWidget> parent_;
  Messages& messages_;
  QPrinter printer_{QPrinter::HighResolution};
  std::unique_ptr<QPainter> painter_;
  std::string error_;
  bool scriptedDialog_;
};

inline std::string NoPrinterText() { return UiText::tr("プリンタがインストールされていません。"); }

}  // namespace tarnwell

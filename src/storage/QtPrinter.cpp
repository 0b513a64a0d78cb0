// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/QtPrinter.h"

#include <cups/cups.h>

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <cstdio>

namespace tarnwell {

QtPrinter::QtPrinter(QWidget* parent, Messages& messages)
    : parent_(parent),
      messages_(messages),
      scriptedDialog_(qEnvironmentVariable("TARNWELL_TEST_PRINT_DIALOG") == QLatin1String("1")) {
  printer_.setDocName(QStringLiteral("Tarnwell"));
}

QtPrinter::~QtPrinter() = default;

bool QtPrinter::ChoosePrinter() {
  // Qt's dialog would still offer printing to a file; without any printer we
  // warn instead, as the print button promises paper.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    messages_.Beep();
    messages_.Error(NoPrinterText());
    return false;
  }
  if (scriptedDialog_) {
    // The default printer may have been set after this printer was made.
    const QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty()) printer_.setPrinterName(name);
    std::fprintf(stderr, "PRINT DIALOG: accepted, printer %s\n", printer_.printerName().toUtf8().constData());
    std::fflush(stderr);
    return true;
  }
  QPrintDialog dialog(&printer_, parent_);
  return dialog.exec() == QDialog::Accepted;
}

bool QtPrinter::PrintsThroughCups() const {
  return printer_.outputFormat() == QPrinter::NativeFormat && printer_.outputFileName().isEmpty();
}

std::string QtPrinter::CupsFailure() {
  // Anything from "successful-ok" to the event notices is a success.
  if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return {};
  const char* text = cupsLastErrorString();
  return text != nullptr ? std::string(text) : std::string();
}

bool QtPrinter::BeginDocument() {
  error_.clear();
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer_)) {
    painter_.reset();
    if (PrintsThroughCups()) error_ = CupsFailure();
    return false;
  }
  return true;
}

bool QtPrinter::DrawPicture(const Bitmap24& picture) {
  if (!painter_) return false;
  // A view over the engine's bytes, stretched over the printable area in
  // device pixels; the page's proportions win over the picture's.
  const QImage image(picture.Data(), picture.Width(), picture.Height(), picture.Stride(),
                     QImage::Format_BGR888);
  painter_->drawImage(QRect(0, 0, printer_.width(), printer_.height()), image);
  return printer_.printerState() != QPrinter::Error;
}

bool QtPrinter::EndDocument() {
  if (!painter_) return false;
  // Qt hands the finished job to CUPS here and keeps CUPS's answer to
  // itself; the answer is still CUPS's last error on this thread.
  bool ended = painter_->end();
  painter_.reset();
  if (PrintsThroughCups()) {
    const std::string failure = CupsFailure();
    if (!failure.empty()) {
      if (error_.empty()) error_ = failure;
      ended = false;
    }
  }
  return ended && printer_.printerState() != QPrinter::Error;
}

}  // namespace tarnwell

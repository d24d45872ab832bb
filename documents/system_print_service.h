#pragma once

// The print service over the toolkit's printers: the system's print dialog,
// then the document painted straight onto the printer (vector output, the
// same pages as the PDF file).

#include "core/platform/printing.h"

class QPrinter;

namespace qd {

std::unique_ptr<PrintService> createSystemPrintService();

// Sets a printer up for a job: its name, A4 with 2 cm margins, full-page
// painting so that a document keeps its own margins, 72 dpi.
void preparePrinter(QPrinter& printer, const QString& jobName);

// Paints the job on a printer set up by preparePrinter. Throws
// std::runtime_error when the printer reports an error afterwards.
void printOnPrinter(QPrinter& printer, const PrintService::Layout& layout);

} // namespace qd

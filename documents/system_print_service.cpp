#include "documents/system_print_service.h"

#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

namespace qd {

void preparePrinter(QPrinter& printer, const QString& jobName)
{
    printer.setDocName(jobName);
    printer.setPageLayout(printPageLayout());
    // The documents lay out their own margins on the whole sheet, one unit
    // per point, as on their PDF writer.
    printer.setFullPage(true);
    printer.setResolution(72);
}

void printOnPrinter(QPrinter& printer, const PrintService::Layout& layout)
{
    layout(printer, printPageLayout());
    if (printer.printerState() == QPrinter::Error)
        throw std::runtime_error("the printer reported an error");
}

namespace {

class SystemPrintService final : public PrintService {
public:
    bool printDocument(QWidget* parent, const QString& jobName, const Layout& layout) override
    {
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer, jobName);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(jobName);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The dialog may have changed the paper; the job stays A4.
        preparePrinter(printer, jobName);
        printOnPrinter(printer, layout);
        return true;
    }
};

} // namespace

std::unique_ptr<PrintService> createSystemPrintService()
{
    return std::make_unique<SystemPrintService>();
}

} // namespace qd

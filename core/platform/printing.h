#pragma once

// The system's print service. Screens print through this interface so that
// tests can receive the pages in place of a printer.

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QWidget;

namespace qd {

class PrintService {
public:
    static constexpr const char* kInterfaceId = "qd.printing";

    // Paints the pages of a document on the device it is handed. The page
    // format is the one the service lays the job out with (A4 with 2 cm
    // margins); a document with margins of its own may ignore them, the
    // device always starts at the paper's top-left corner, one unit per
    // point.
    using Layout = std::function<void(QPagedPaintDevice& device, const QPageLayout& format)>;

    virtual ~PrintService() = default;

    // Asks the user for a printer (the system's print dialog), then prints
    // the job. Answers false when the user cancels; throws
    // std::runtime_error when the printer fails, and passes on what the
    // layout throws.
    virtual bool printDocument(QWidget* parent, const QString& jobName, const Layout& layout) = 0;
};

// The A4 page with 2 cm margins that print jobs are laid out with.
QPageLayout printPageLayout();

} // namespace qd

#pragma once

// The export preview: the quote of the open project on screen, in the blocks
// and order of the quote PDF's body (cover data, items table, totals,
// summaries, signatures), with the print action. A full page pushed over
// the workspace; it rebuilds whenever what it shows changes.

#include "core/ui/navigator.h"
#include "documents/export_preview_blocks.h"
#include "documents/export_preview_canvas.h"
#include "documents/quote_pdf.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;

// The preview page. It has no state of its own: every build reads the open
// project's configuration, estimate rows, signatures, margin, second tax
// and the translations from the container, and any change of them builds
// it again.
class ExportPreviewScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ExportPreviewScreen(AppContainer& container, QWidget* parent = nullptr);

    // The export button's action: prints the quote of the last build
    // through the print service; a failure shows "pdfExportFailed" while
    // the page exists.
    void printQuote();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* buildBody(const QuotePdfInput& input);

    AppContainer& m_container;
    QuotePdfInput m_input;
    QWidget* m_bar = nullptr;
    QWidget* m_body = nullptr;
    bool m_rebuildPending = false;
    bool m_printing = false;
};

// The open project's quote as the holders hold it now: configuration,
// estimate rows, signatures, translations, margin, second tax, the clock's
// now.
QuotePdfInput openProjectQuoteInput(AppContainer& container);

// Pushes the preview over the window's pages (slide-up, full screen) and
// answers when it is closed.
QCoro::Task<> openExportPreview(QWidget* screen, AppContainer& container);

} // namespace qd

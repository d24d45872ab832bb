#pragma once

// The export preview: the quote of the open project on screen, in the blocks
// and order of the quote PDF's body (cover data, items table, totals,
// summaries, signatures), with the print action. A full page pushed over
// the workspace; it rebuilds whenever what it shows changes.

#include "core/ui/navigator.h"
#include "documents/export_preview_blocks.h"
#include "documents/export_preview_canvas.h"
#include "documents/quote_pdf.h"

#include <QFuture>
#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;

// The preview page. It has no state of its own: every build reads the open
// project's configuration, estimate rows, signatures, margin, second tax
// and the translations from the container, and any change of them builds
// it again. The document is made on a worker (a busy bar shows meanwhile),
// so that a big project does not hold the window; the sheet is made when
// it lands.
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
    // Puts the body in place of the one shown, which is deleted.
    void showBody(QWidget* body);

    AppContainer& m_container;
    QuotePdfInput m_input;
    QWidget* m_bar = nullptr;
    QWidget* m_body = nullptr;
    bool m_rebuildPending = false;
    bool m_printing = false;
    // The document is built on a worker: only the newest build's lands.
    int m_build = 0;
    // Where the sheet was scrolled to before a rebuild took it away.
    int m_scrolled = 0;
};

// The open project's quote as the holders hold it now: configuration,
// estimate rows, signatures, translations, margin, second tax, the clock's
// now.
QuotePdfInput openProjectQuoteInput(AppContainer& container);

// The document of a project's rows (executed ones left out) as the page
// shows it, made on a worker; none when it could not be made.
QFuture<std::shared_ptr<const ExportDocument>> makePreviewDocument(const QList<ComputationRow>& rows,
                                                                   double marginPercent, double tax2Percent);

// The sheet of the quote on the page (cover data, items table, totals,
// summaries, signatures) in the page's vertical scroll area, drawn with
// fonts made from `base`.
QWidget* createPreviewSheet(const QuotePdfInput& input, std::shared_ptr<const ExportDocument> document,
                            const QFont& base, QWidget* parent);

// Pushes the preview over the window's pages (slide-up, full screen) and
// answers when it is closed.
QCoro::Task<> openExportPreview(QWidget* screen, AppContainer& container);

} // namespace qd

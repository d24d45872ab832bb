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
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;
struct PreviewDocument;

namespace preview {
class PreviewScroll;
}

// The page's body for a quote with rows: a busy bar while the document is
// made on a worker, then the sheet. The sheet takes the bar's place in
// steps, one per event-loop turn (the fonts readied, the sheet measured at
// the body's size, then put in place and painted), so that no turn holds
// the window long. Steps left when the body goes are dropped with it.
class PreviewBody : public QWidget {
    Q_OBJECT
public:
    // `scrollTo` is where the sheet is scrolled to once shown.
    PreviewBody(QuotePdfInput input, const QFont& base, int scrollTo, QWidget* parent = nullptr);

    // The sheet once in place, else none.
    QScrollArea* sheet() const;
    // Where the sheet is scrolled to, or will be once shown.
    int scrolled() const;

signals:
    // The sheet was painted for the first time.
    void sheetShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    void land(std::shared_ptr<const PreviewDocument> document);

    QuotePdfInput m_input;
    QFont m_base;
    int m_scrollTo = 0;
    QWidget* m_building = nullptr;
    preview::PreviewScroll* m_sheet = nullptr;
    // What is left to do, one a turn; the steps after the document's
    // landing are added when it lands.
    QList<std::function<void()>> m_steps;
    bool m_stepPending = false;
    bool m_shown = false;
};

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
};

// The open project's quote as the holders hold it now: configuration,
// estimate rows, signatures, translations, margin, second tax, the clock's
// now.
QuotePdfInput openProjectQuoteInput(AppContainer& container);

// The document of a project's rows (executed ones left out) as the page
// shows it, with the widest figures of its items table.
struct PreviewDocument {
    ExportDocument document;
    ItemFigureTexts figures;
};

// The preview's document, made on a worker; none when it could not be made.
QFuture<std::shared_ptr<const PreviewDocument>> makePreviewDocument(const QList<ComputationRow>& rows,
                                                                    double marginPercent, double tax2Percent,
                                                                    CurrencyType currency);

// The sheet of the quote on the page (cover data, items table, totals,
// summaries, signatures) in the page's vertical scroll area, drawn with
// fonts made from `base`.
preview::PreviewScroll* createPreviewSheet(const QuotePdfInput& input, std::shared_ptr<const PreviewDocument> document,
                                           const QFont& base, QWidget* parent);

// Pushes the preview over the window's pages (slide-up, full screen) and
// answers when it is closed.
QCoro::Task<> openExportPreview(QWidget* screen, AppContainer& container);

} // namespace qd

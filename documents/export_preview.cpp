// The export preview page: builds the sheet from the open project, rebuilds
// it on changes and prints the quote.

#include "documents/export_preview.h"

#include "documents/export_preview_sheet.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/printing.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "pricing/pricing_totals.h"
#include "store/photos/signatures.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace qd {

// ----- the body ---------------------------------------------------------------

namespace {

// A font's first use loads its engine, and its glyphs are drawn once before
// they are cached: done for the sheet's fonts while the document is made.
void readyFont(const QFont& font)
{
    static const QString sample = QStringLiteral(
        "0123456789 ,.:;%()-/> ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz \u00E9\u00E8\u00E0\u00E7");
    const QFontMetricsF metrics(font);
    QImage image(QSize(int(std::ceil(metrics.horizontalAdvance(sample))) + 2, int(std::ceil(metrics.height())) + 2),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    // drawText at a point takes the baseline, not the top of the line, hence the ascent added to
    // the margin.
    p.drawText(QPointF(1, 1 + metrics.ascent()), sample);
}

} // namespace

// Two things start here side by side: the font steps, run on this thread one a turn, and the
// document, made on a worker. Whichever ends first, the sheet's own steps come after the fonts,
// because land appends them to the same queue.
PreviewBody::PreviewBody(QuotePdfInput input, const QFont& base, int scrollTo, QWidget* parent)
    : QWidget(parent), m_input(std::move(input)), m_base(base), m_scrollTo(scrollTo)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_building = new QWidget(this);
    m_building->setObjectName(QStringLiteral("previewBuilding"));
    auto* building = new QVBoxLayout(m_building);
    building->setContentsMargins(0, 0, 0, 0);
    auto* busy = new QProgressBar(m_building);
    // An empty range makes the bar show movement instead of a percentage, as the worker reports no
    // progress.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(4);
    building->addWidget(busy);
    building->addStretch(1);
    column->addWidget(m_building);

    for (const QFont& font : preview::previewFonts(base))
        m_steps.append([font] { readyFont(font); });
    next();
    auto* watcher = new QFutureWatcher<std::shared_ptr<const PreviewDocument>>(this);
    // Connected before the future is set, so that a document finished at once is not missed. The
    // watcher is a child of the body: when the body is deleted first, the worker still runs to its
    // end but its result lands nowhere.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Out of memory: the busy bar stays.
        if (const std::shared_ptr<const PreviewDocument> document = watcher->result())
            land(document);
    });
    watcher->setFuture(
        makePreviewDocument(m_input.rows, m_input.marginPercent, m_input.tax2Percent, m_input.config.currency));
}

QScrollArea* PreviewBody::sheet() const
{
    // m_building doubles as the state: it is set from the constructor until the step that puts the
    // sheet in place. A sheet that is made but still hidden therefore does not count yet.
    return m_building ? nullptr : m_sheet;
}

int PreviewBody::scrolled() const
{
    // Before the sheet is in place the target stands in for the real position. When a second
    // change replaces a body that was still building towards 400, the new body is again given 400,
    // not 0.
    return sheet() ? sheet()->verticalScrollBar()->value() : m_scrollTo;
}

void PreviewBody::next()
{
    // At most one timer is under way. When land calls this while a font step is waiting, nothing
    // is started: that step's own call to next reaches the steps just added.
    if (m_stepPending || m_steps.isEmpty())
        return;
    m_stepPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the step runs, otherwise the call to next below would return at once and
        // the queue would stop after one step.
        m_stepPending = false;
        if (m_steps.isEmpty())
            return;
        // Taken off the list before it is called, so the step runs from its own copy and the list
        // may change meanwhile.
        const std::function<void()> step = m_steps.takeFirst();
        step();
        next();
    });
}

void PreviewBody::land(std::shared_ptr<const PreviewDocument> document)
{
    // Made hidden: nothing is laid out or painted yet.
    m_sheet = createPreviewSheet(m_input, std::move(document), m_base, this);
    m_sheet->hide();
    // size() is read when the step runs, not when it is queued, so a resize while fonts were still
    // being readied is taken into account. With three font steps left, this is the fourth turn and
    // the placing below the fifth.
    m_steps.append([this] { m_sheet->prepare(size()); });
    m_steps.append([this] {
        // The busy bar goes first, so the two never share the column. Clearing the pointer is also
        // what makes sheet() and scrolled() answer from the real sheet from here on.
        delete m_building;
        m_building = nullptr;
        layout()->addWidget(m_sheet);
        m_sheet->show();
        // Its geometry now, from what was measured, so that it is scrolled
        // to its place before its first paint, which comes on a later turn.
        layout()->activate();
        // The scroll bar limits the value to its range: a sheet that became shorter than the old
        // position ends up at its bottom.
        m_sheet->verticalScrollBar()->setValue(m_scrollTo);
        // Found by the object name createPreviewSheet gives the card; the two must stay the same,
        // or sheetShown is never emitted.
        if (QWidget* card = m_sheet->findChild<QWidget*>(QStringLiteral("previewCard")))
            card->installEventFilter(this);
    });
    next();
}

bool PreviewBody::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees the paint event before the card does, so nothing is drawn yet at this point.
    // The signal waits for a later turn, and the event is passed on so that the painting goes
    // ahead.
    if (event->type() == QEvent::Paint && !m_shown) {
        m_shown = true;
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &PreviewBody::sheetShown);
    }
    return QWidget::eventFilter(watched, event);
}

// ----- the page ---------------------------------------------------------------

ExportPreviewScreen::ExportPreviewScreen(AppContainer& container, QWidget* parent)
    : ui::Page(parent), m_container(container)
{
    setObjectName(QStringLiteral("exportPreviewScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // What a build reads and must follow. The clock is read too but is not among them, so passing
    // time alone does not rebuild the page.
    const QList<StateHolderBase*> watched{&container.get<ProjectConfigNotifier>(),
                                          &container.get<ComputationRowsNotifier>(),
                                          &container.get<SignaturesNotifier>(),
                                          &container.get<TranslationsProvider>(),
                                          &container.get<MarginPercentNotifier>(),
                                          &container.get<SecondTaxPercentNotifier>()};
    for (StateHolderBase* holder : watched)
        connect(holder, &StateHolderBase::changed, this, &ExportPreviewScreen::scheduleRebuild);
    rebuild();
}

void ExportPreviewScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::backgroundColor());
}

void ExportPreviewScreen::scheduleRebuild()
{
    // A change often comes as several holders in a row: one build for all.
    if (m_rebuildPending)
        return;
    // Stays set until a build really starts. While a quote is printing, rebuild returns without
    // clearing it, which both holds back further timers and tells printQuote that a build is owed.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, &ExportPreviewScreen::rebuild);
}

namespace {

// False for an empty list as well as for one with executed rows only; both show the page without a
// quote.
bool anyEstimateRow(const QList<ComputationRow>& rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const ComputationRow& row) { return !row.isAccounting; });
}

// The open project's quote, with the rows as the holder holds them (shared,
// executed rows included).
QuotePdfInput quoteInputWithAllRows(AppContainer& container)
{
    QuotePdfInput in;
    in.config = container.get<ProjectConfigNotifier>().state().config;
    in.rows = container.get<ComputationRowsNotifier>().state().rows;
    const SignaturesState& signatures = container.get<SignaturesNotifier>().state();
    in.clientSignature = signatures.client;
    in.technicianSignature = signatures.technician;
    in.translations = container.get<TranslationsProvider>().state();
    in.marginPercent = container.get<MarginPercentNotifier>().value();
    in.tax2Percent = container.get<SecondTaxPercentNotifier>().value();
    in.now = container.get<Clock>().now();
    return in;
}

} // namespace

void ExportPreviewScreen::rebuild()
{
    // The print dialog runs its own event loop under the export button:
    // the page is built again once it has closed.
    if (m_printing)
        return;
    m_rebuildPending = false;
    QuotePdfInput in = quoteInputWithAllRows(m_container);
    const bool any = anyEstimateRow(in.rows);
    const Translations& t = in.translations;

    // A rebuild keeps the place the sheet was scrolled to, or was to be.
    const auto* previous = qobject_cast<PreviewBody*>(m_body);
    // Read before showBody deletes the old body. The first build, and one that follows the "no
    // rows" label, have no PreviewBody and start at 0.
    const int scrolled = previous ? previous->scrolled() : 0;
    delete m_bar;

    auto* close = ui::appBarIconButton(this, ui::icon::close, QString(), "previewCloseButton");
    auto* exportButton =
        ui::appBarIconButton(this, ui::icon::pictureAsPdf, t.tr(QStringLiteral("exportPdf")), "previewExportButton");
    exportButton->setEnabled(any);
    auto* back = ui::appBarIconButton(this, ui::icon::chevronLeft, t.tr(QStringLiteral("mainMenu")),
                                      "previewMainMenuButton");
    const auto closePage = [this] {
        if (ui::Navigator* nav = ui::Navigator::of(this))
            nav->pop();
    };
    connect(close, &QToolButton::clicked, this, closePage);
    connect(back, &QToolButton::clicked, this, closePage);
    connect(exportButton, &QToolButton::clicked, this, &ExportPreviewScreen::printQuote);
    auto* leading = new QWidget(this);
    auto* lead = new QHBoxLayout(leading);
    lead->setContentsMargins(8, 0, 0, 0);
    lead->addWidget(close);
    m_bar = ui::buildTitleBar(this, t.tr(QStringLiteral("previewTitle")), leading, {exportButton, back});
    m_bar->setObjectName(QStringLiteral("previewTitleBar"));
    // The old body is still in the column here, so the new bar is inserted at the top rather than
    // appended. The cast holds because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_bar);

    if (!any) {
        // Only executed rows can be left at this point; they are dropped so that the kept input
        // has no rows at all.
        in.rows.clear();
        m_input = in;
        auto* empty = new QLabel(t.tr(QStringLiteral("noRowsToPreview")), this);
        empty->setObjectName(QStringLiteral("noRowsToPreview"));
        ui::setKind(empty, ui::kind::hint);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        showBody(empty);
        return;
    }
    // The holder's list, shared rather than filtered into a copy: the quote
    // and the document leave the executed rows out themselves.
    m_input = in;
    showBody(new PreviewBody(in, font(), scrolled, this));
}

void ExportPreviewScreen::showBody(QWidget* body)
{
    // Deleting the old body also cancels its waiting step, whose timer is bound to it. On the
    // first build the pointer is null and the delete does nothing.
    delete m_body;
    m_body = body;
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body, 1);
}

QFuture<std::shared_ptr<const PreviewDocument>> makePreviewDocument(const QList<ComputationRow>& rows,
                                                                    double marginPercent, double tax2Percent,
                                                                    CurrencyType currency)
{
    // Everything is captured by value, so the worker does not depend on the page. The row list
    // shares its buffer with the holder's: a later edit there detaches the holder's list and
    // leaves this one as it was.
    return QtConcurrent::run([rows, marginPercent, tax2Percent, currency]() -> std::shared_ptr<const PreviewDocument> {
        try {
            auto made = std::make_shared<PreviewDocument>();
            made->document = buildExportDocument(rows, marginPercent, tax2Percent);
            // Needs the finished document, so it comes second; both are done on the worker, before
            // the pointer is handed over as const.
            made->figures = itemFigureTexts(made->document, currency);
            return made;
        } catch (...) {
            // Out of memory: nothing may leave a worker.
            return {};
        }
    });
}

preview::PreviewScroll* createPreviewSheet(const QuotePdfInput& in, std::shared_ptr<const PreviewDocument> made,
                                           const QFont& base, QWidget* parent)
{
    // Points at the inner document but shares ownership of the whole PreviewDocument. The drawing
    // functions below keep copies of it, so the rows its items point into live as long as the
    // blocks that draw them.
    const std::shared_ptr<const ExportDocument> document(made, &made->document);
    const Translations& t = in.translations;
    const CurrencyType currency = in.config.currency;

    auto* card = new preview::PaperCard(nullptr);
    card->setObjectName(QStringLiteral("previewCard"));
    auto* column = new QVBoxLayout(card);
    // The paper's margin of 24 lies inside the room kept for the shadow. The top gives 2 to the
    // bottom, so the two together remain 2 x kShadow + 48.
    column->setContentsMargins(preview::PaperCard::kShadow + 24, preview::PaperCard::kShadow - 2 + 24, preview::PaperCard::kShadow + 24,
                               preview::PaperCard::kShadow + 2 + 24);
    column->setSpacing(0);
    column->addWidget(preview::canvas(base, "previewCover",
                             [in](PreviewLayout& l, double w) { return preview::coverBlock(l, w, in); }, card));
    column->addSpacing(24);
    column->addWidget(new preview::TableScroller(createPreviewRowsTable(document, made->figures, currency, t, base), card));
    column->addSpacing(16);
    column->addWidget(preview::canvas(base, "previewTotals", [document, currency, t](PreviewLayout& l, double w) {
        return preview::totalsBlock(l, w, document->totals, currency, t);
    }, card));
    column->addSpacing(24);
    column->addWidget(preview::canvas(base, "previewSummaries", [document, currency, t](PreviewLayout& l, double w) {
        return preview::summariesBlock(l, w, *document, currency, t);
    }, card));
    column->addSpacing(32);
    column->addWidget(preview::canvas(base, "previewSignatures",
                             [in](PreviewLayout& l, double w) { return preview::signaturesBlock(l, w, in); }, card));
    column->addSpacing(40);

    return new preview::PreviewScroll(new preview::CentredColumn(card, nullptr), parent);
}

void ExportPreviewScreen::printQuote()
{
    // The dialog's event loop can outlive the page, so what is used after it is held in local
    // copies and the page is reached through a guarded pointer. The time is taken afresh: the
    // quote carries the moment of printing, not that of the last build.
    QuotePdfInput input = m_input;
    input.now = m_container.get<Clock>().now();
    const Translations t = input.translations;
    QPointer<ExportPreviewScreen> self(this);
    m_printing = true;
    // Declared before the try, so it runs on every way out, after a failure has been reported too.
    const auto done = qScopeGuard([self] {
        if (!self)
            return;
        self->m_printing = false;
        // Posted rather than called: this still runs inside the export button's click, and a build
        // deletes the title bar.
        if (self->m_rebuildPending)
            QTimer::singleShot(0, self, &ExportPreviewScreen::rebuild);
    });
    try {
        m_container.get<PrintService>().printDocument(
            window(), t.tr(QStringLiteral("exportDocTitle")),
            [input](QPagedPaintDevice& device, const QPageLayout&) { paintQuotePdf(device, input); });
    } catch (const std::exception& e) {
        showQuoteExportFailure(QPointer<QWidget>(self), t, QString::fromUtf8(e.what()));
    } catch (...) {
        showQuoteExportFailure(QPointer<QWidget>(self), t, QStringLiteral("unknown error"));
    }
}

QuotePdfInput openProjectQuoteInput(AppContainer& container)
{
    QuotePdfInput in = quoteInputWithAllRows(container);
    // Unlike the page, which passes the shared list on whole, callers of this function get a list
    // with the estimate rows only.
    in.rows = collectEstimateRows(in.rows);
    return in;
}

QCoro::Task<> openExportPreview(QWidget* screen, AppContainer& container)
{
    ui::Navigator* navigator = screen ? ui::Navigator::root(screen) : nullptr;
    if (!navigator)
        co_return;
    // The route's function keeps a plain pointer and the page a reference, so the container must
    // outlive the page. Without a screen or a navigator the task has already ended above, with no
    // page pushed.
    AppContainer* c = &container;
    QPointer<ui::PageCompletion> closed =
        navigator->push(ui::slideUpRoute([c]() -> QWidget* { return new ExportPreviewScreen(*c); }));
    co_await ui::waitForPage(closed);
}

} // namespace qd

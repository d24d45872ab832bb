/*
 * Shows the import dialog and takes the user from choosing a file to storing the checked rows.
 * m_state decides what is on screen: setState replaces it, and rebuild makes the body and the
 * buttons anew from it. Reading and importing are coroutines that wait for worker jobs, so they
 * check after waiting that the dialog still exists. The list is filled and emptied in blocks
 * through the event loop, while m_state.selected holds the checked row indexes however far the
 * filling has come. An import answers with the number of rows shown, closing with an invalid
 * QVariant.
 */
#include "documents/boq_import_dialog.h"

#include "core/app_container.h"
#include "store/app_database.h"
#include "core/format.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"
#include "documents/pdf_layout.h"
#include "documents/pdf_progress_card.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"

#include <QFutureWatcher>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <cmath>

namespace qd {

namespace {

constexpr int kMaxDialogSide = 600;

namespace glyph {
constexpr char16_t upload = 0xE2C6;       // file_upload
constexpr char16_t description = 0xE873;  // description
constexpr char16_t folderOpen = 0xE2C8;   // folder_open
constexpr char16_t download = 0xE2C4;     // file_download
constexpr char16_t warning = 0xE002;      // warning
constexpr char16_t radioOn = 0xE837;      // radio_button_checked
constexpr char16_t radioOff = 0xE836;     // radio_button_unchecked
} // namespace glyph

QString twoDecimals(double v) { return fixedDecimalText(v, 2); }

// Far more than a line of the list can show; eliding a huge text on every
// repaint would cost seconds.
constexpr qsizetype kMaxShownChars = 300;

// At most kMaxShownChars of the text, on one line, never cutting a
// surrogate pair in two.
QString shownText(const QString& text)
{
    if (text.size() <= kMaxShownChars)
        return text.simplified();
    // The cut comes before simplified(), so a huge cell costs no more than 300 characters of work.
    // When the 300th character is the first half of a surrogate pair, 299 are kept.
    qsizetype end = kMaxShownChars;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return QStringView(text).first(end).toString().simplified();
}

QString rowSubtitle(const BoqImportRow& row)
{
    // A price of 0 becomes a dash, while a quantity of 0 is still written as a number; only a
    // missing quantity becomes a dash.
    QString s = row.unitPrice > 0 ? twoDecimals(row.unitPrice) : QStringLiteral("-");
    s += QStringLiteral(" | ");
    s += row.quantity ? twoDecimals(*row.quantity) : QStringLiteral("-");
    s += u' ' + unitLabel(row.unit);
    if (!row.section.isEmpty())
        s += QStringLiteral(" | ") + shownText(row.section);
    return s;
}

// The item role under which fillList leaves the second line of a row and the delegate's paint()
// finds it.
constexpr int kSubtitleRole = Qt::UserRole + 1;

} // namespace

// Titles and subtitles run parallel to result.rows: index i means the same row in all three, and
// fillList relies on it. This is called on a worker as well as from rebuild, so it must not touch
// widgets.
ShownLines shownLinesOf(const BoqImportResult& result)
{
    ShownLines shown;
    shown.titles.reserve(result.rows.size());
    shown.subtitles.reserve(result.rows.size());
    for (const BoqImportRow& row : result.rows) {
        shown.titles.append(shownText(row.description));
        shown.subtitles.append(rowSubtitle(row));
    }
    return shown;
}

namespace {

// A row of the list: its check box, the description on one line (elided)
// and the price, quantity, unit and section below it in grey.
class ImportRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem box = option;
        initStyleOption(&box, index);
        const QString title = box.text;
        // With its text taken out, the style draws just the background and the check box. The two
        // text lines are drawn below by hand; left in, the title would be painted twice.
        box.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &box, painter, view);
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, view);
        // The text begins to the right of the check box, wherever the style puts it. Of the 52
        // pixels of a row, the margins of 6 above and below leave 40, so 20 for each of the two
        // lines.
        const QRect text = option.rect.adjusted(check.right() - option.rect.left() + 12, 6, -8, -6);
        painter->save();
        QFont bold = option.font;
        bold.setWeight(QFont::Medium);
        painter->setFont(bold);
        painter->setPen(ui::primaryTextColor());
        const QFontMetrics titleMetrics(bold);
        painter->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.9);
        painter->setFont(small);
        painter->setPen(ui::secondaryTextColor());
        painter->drawText(QRect(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight,
                                                         text.width()));
        painter->restore();
    }

    // The same height for every row is what setUniformItemSizes(true) on the list promises the
    // view. A larger font or a third line in paint() needs a larger number here.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), 52};
    }
};

// The progress card over the window while work on a worker outlasts a
// moment; gone with this object.
class WorkProgress {
public:
    template <typename T>
    WorkProgress(QWidget* window, const QString& text, const QFuture<T>& future)
    {
        // The owner is the context of the timer and of the connection below, whose lambdas use
        // this object. Deleting it in the destructor cancels both, so neither can run afterwards.
        // As a child of the window it may also go first; the QPointer is then null.
        m_owner = new QObject(window);
        auto* watcher = new QFutureWatcher<T>(m_owner);
        QPointer<QWidget> shownOver(window);
        QObject* owner = m_owner;
        // Work done within 300 ms shows no card, which would only flash up. A card that does
        // appear starts from the progress reached so far, because the signals sent before it
        // existed were passed over.
        QTimer::singleShot(kShowAfterMs, owner, [this, shownOver, text, watcher] {
            if (!shownOver || watcher->isFinished())
                return;
            m_card = new PdfProgressCard(shownOver, text);
            m_card->setProgress(watcher->progressValue(), watcher->progressMaximum());
        });
        QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, owner, [this, watcher](int value) {
            if (m_card)
                m_card->setProgress(value, watcher->progressMaximum());
        });
        // Set after the connection is made, so that no progress signal of a future already running
        // is missed.
        watcher->setFuture(future);
    }
    // The card may already be gone with the window, hence the test on its QPointer. Deleting the
    // owner takes the watcher with it but does not stop the worker's job.
    ~WorkProgress()
    {
        if (m_card)
            m_card->dismiss();
        delete m_owner;
    }
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

private:
    static constexpr int kShowAfterMs = 300;
    QPointer<QObject> m_owner;
    QPointer<PdfProgressCard> m_card;
};

} // namespace

BoqImportDialog::BoqImportDialog(AppContainer& container, QWidget* parent)
    : DialogSurface(parent), m_container(container)
{
    setObjectName(QStringLiteral("boqImportDialog"));
    auto* titleBar = new QHBoxLayout;
    titleBar->setSpacing(12);
    titleBar->addWidget(dialogIconLabel(glyph::upload, QColor::fromRgba(ui::kPrimaryBlue), 24, this));
    auto* title = dialogLabel(QStringLiteral("importTitle"), text("importBOQ"), ui::kind::dialogTitle, this);
    titleBar->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("importClose"));
    close->setIcon(ui::materialIcon(ui::icon::close, ui::secondaryTextColor(), 22));
    // Looked up in Qt's own QPlatformTheme context, not among the application's translations.
    close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    close->setAutoRaise(true);
    // The invalid QVariant is what showBoqImportDialog turns into "no answer", as distinct from an
    // import that showed 0 rows.
    connect(close, &QToolButton::clicked, this, [this] { answer(QVariant()); });
    titleBar->addWidget(close);
    column()->addLayout(titleBar);
    rebuild();
}

// The translations are asked at each call, so rebuild picks up the language current at that
// moment. Inside some blocks of rebuild a local label is also named text and hides this method.
QString BoqImportDialog::text(const char* key) const
{
    return m_container.get<TranslationsProvider>().state().tr(QString::fromLatin1(key));
}

QSize BoqImportDialog::sizeHint() const
{
    // The width aims at 600 whatever the contents. The height is the natural one, say 220 for the
    // instructions, but 600 once there are rows, to give the list room. Both are then cut to the
    // parent less its margins, so a low window makes the dialog lower than 600.
    QSize hint = DialogSurface::sizeHint();
    int width = kMaxDialogSide;
    int height = std::max(hint.height(), m_state.result && !m_state.result->rows.isEmpty() ? kMaxDialogSide : 0);
    if (parentWidget()) {
        width = std::min(width, parentWidget()->width() - 2 * ui::kDialogWindowMargin);
        height = std::min(height, parentWidget()->height() - 2 * ui::kDialogWindowMargin);
    }
    return {width, std::min(height, kMaxDialogSide)};
}

void BoqImportDialog::setState(BoqImportDialogState state)
{
    // The body and buttons are replaced, so pointers to their widgets must not be kept across this
    // call. Ticking a row changes m_state.selected directly instead, which spares the list a
    // rebuild.
    m_state = std::move(state);
    rebuild();
}

void BoqImportDialog::rebuild()
{
    // A fill block still waiting is bound to m_list and is dropped when the body is deleted, so
    // the flags start afresh. The three pointers are cleared because their widgets go with their
    // parents; refreshSelectionTexts takes null to mean that the button is not on screen.
    m_filling = false;
    m_announceWhenFilled = false;
    delete m_body;
    delete m_actions;
    m_list = nullptr;
    m_toggleAll = nullptr;
    m_import = nullptr;

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("importBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    const auto& result = m_state.result;
    // The order of the tests matters: busy hides everything else, an error comes before a result,
    // and no result at all means the start screen. After that a result either has rows to list or
    // ends in the last branch, which says that no data was found.
    if (m_state.busy) {
        auto* spinner = new ui::Spinner(m_body);
        body->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (m_state.error) {
        auto* error = dialogLabel(QStringLiteral("importError"), *m_state.error, ui::kind::fieldError, m_body);
        body->addWidget(error);
    } else if (!result) {
        body->addWidget(dialogIconLabel(glyph::description, ui::secondaryTextColor(), 48, m_body));
        auto* instructions =
            dialogLabel(QStringLiteral("importInstructions"), text("importInstructions"), ui::kind::body, m_body);
        instructions->setAlignment(Qt::AlignCenter);
        body->addWidget(instructions);
        auto* formats = dialogLabel(QStringLiteral("importFormats"), text("importFormats") + QStringLiteral(" • XLSX"),
                                  ui::kind::hint, m_body);
        formats->setAlignment(Qt::AlignCenter);
        body->addWidget(formats);
    } else if (!result->rows.isEmpty()) {
        auto* summary = new QFrame(m_body);
        summary->setObjectName(QStringLiteral("importSummary"));
        ui::setKind(summary, ui::kind::banner);
        ui::setTone(summary, ui::tone::success);
        auto* strip = new QHBoxLayout(summary);
        strip->setContentsMargins(12, 6, 6, 6);
        strip->addWidget(dialogIconLabel(ui::icon::check, QColor::fromRgba(ui::kSuccessGreen), 20, summary));
        QString count = QString::number(result->rows.size()) + u' ' + text("rows");
        if (result->skippedCount > 0)
            count += QStringLiteral(" · %1 skipped").arg(result->skippedCount);
        auto* countLabel = new QLabel(count, summary);
        countLabel->setObjectName(QStringLiteral("importCount"));
        strip->addWidget(countLabel, 1);
        m_toggleAll = new QPushButton(summary);
        m_toggleAll->setObjectName(QStringLiteral("importToggleAll"));
        ui::setKind(m_toggleAll, ui::kind::text);
        ui::setStyleFlag(m_toggleAll, "dense", true);
        connect(m_toggleAll, &QPushButton::clicked, this, [this] {
            // The indexes selected are all valid rows, so equal counts mean that every row is
            // checked. The selection is changed for all rows, even those not yet in the list:
            // fillList reads their check marks from it when their block comes.
            const bool all = m_state.selected.size() == m_state.result->rows.size();
            m_state.selected.clear();
            if (!all)
                for (int i = 0; i < m_state.result->rows.size(); ++i)
                    m_state.selected.insert(i);
            {
                // One repaint for the whole list, not one per line.
                const QSignalBlocker block(m_list);
                // Blocking the list alone would still let the model tell the view about each line.
                // With both quiet, itemChanged does not run for every row either, and the
                // selection set above stays as it is.
                const QSignalBlocker quiet(m_list->model());
                for (int i = 0; i < m_list->count(); ++i)
                    m_list->item(i)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
            }
            // The view has heard nothing of the new check marks, so the repaint must be asked for.
            m_list->viewport()->update();
            refreshSelectionTexts();
        });
        strip->addWidget(m_toggleAll);
        body->addWidget(summary);
        if (!result->errors.isEmpty()) {
            auto* errors = new QFrame(m_body);
            errors->setObjectName(QStringLiteral("importErrors"));
            ui::setKind(errors, ui::kind::banner);
            ui::setTone(errors, ui::tone::warning);
            auto* lay = new QHBoxLayout(errors);
            lay->setContentsMargins(12, 6, 12, 6);
            auto* text = new QLabel(result->errors.join(QStringLiteral("; ")), errors);
            text->setWordWrap(true);
            lay->addWidget(text);
            body->addWidget(errors);
        }
        m_list = new QListWidget(m_body);
        m_list->setObjectName(QStringLiteral("importList"));
        m_list->setUniformItemSizes(true);
        m_list->setTextElideMode(Qt::ElideRight);
        m_list->setWordWrap(false);
        m_list->setItemDelegate(new ImportRowDelegate(m_list));
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // pickAndParseFile brings the texts ready made from the worker; they are made here when
        // the counts differ. Nothing but the count is compared, so code that puts in another
        // result of the same length must replace m_shown as well.
        if (m_shown.titles.size() != result->rows.size())
            m_shown = shownLinesOf(*result);
        fillList(0);
        // The list keeps the order of the result, so a line's row number is its index in
        // result->rows. That holds as long as the list is neither sorted nor has lines inserted in
        // between.
        connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            const int index = m_list->row(item);
            if (item->checkState() == Qt::Checked)
                m_state.selected.insert(index);
            else
                m_state.selected.remove(index);
            refreshSelectionTexts();
        });
        body->addWidget(m_list, 1);
    } else {
        body->addWidget(dialogIconLabel(glyph::warning, QColor::fromRgba(ui::kOrange), 40, m_body));
        auto* none = dialogLabel(QStringLiteral("importNoData"), text("noDataFound"), ui::kind::body, m_body);
        none->setAlignment(Qt::AlignCenter);
        body->addWidget(none);
        auto* errors = new QFrame(m_body);
        errors->setObjectName(QStringLiteral("importErrors"));
        ui::setKind(errors, ui::kind::banner);
        ui::setTone(errors, ui::tone::warning);
        auto* lay = new QVBoxLayout(errors);
        lay->setContentsMargins(12, 6, 12, 6);
        for (const QString& e : result->errors) {
            auto* text = new QLabel(e, errors);
            text->setWordWrap(true);
            lay->addWidget(text);
        }
        // The frame is built even without errors and hidden then, so that no empty banner shows.
        errors->setVisible(!result->errors.isEmpty());
        body->addWidget(errors);
    }
    column()->addWidget(m_body, 1);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    // The task returned is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    const auto pick = [this] { pickAndParseFile(); };
    // Without rows to import (no file yet, a reading error, a file with no
    // data) the one way on is another file.
    if (!result || m_state.error || result->rows.isEmpty()) {
        auto* select = new QPushButton(text("selectFile"), m_actions);
        select->setObjectName(QStringLiteral("importSelectFile"));
        ui::setKind(select, ui::kind::filled);
        if (!m_state.busy)
            select->setIcon(ui::materialIcon(glyph::folderOpen, Qt::white, 18));
        // During reading there is no result, so this branch makes the button; disabled, it cannot
        // start a second reading over the first.
        select->setEnabled(!m_state.busy);
        connect(select, &QPushButton::clicked, this, pick);
        actions->addWidget(select);
    } else if (!result->rows.isEmpty()) {
        auto* again = new QPushButton(text("selectFile"), m_actions);
        again->setObjectName(QStringLiteral("importSelectFile"));
        ui::setKind(again, ui::kind::text);
        connect(again, &QPushButton::clicked, this, pick);
        actions->addWidget(again);
        m_import = new QPushButton(m_actions);
        m_import->setObjectName(QStringLiteral("importRows"));
        ui::setKind(m_import, ui::kind::filled);
        m_import->setIcon(ui::materialIcon(glyph::download, Qt::white, 18));
        connect(m_import, &QPushButton::clicked, this, [this] { importSelectedRows(); });
        actions->addWidget(m_import);
    }
    column()->addWidget(m_actions);
    // The toggle and the import button were made without a text and get it here, so this call has
    // to follow their creation.
    refreshSelectionTexts();
    updateGeometry();
}

void BoqImportDialog::fillList(int from)
{
    // Lines are added a block at a time, one block per turn of the event
    // loop, so that a list of thousands never holds the window up; each
    // block in one step, its data set before the view hears of it.
    constexpr int kLinesPerTurn = 2000;
    if (m_state.importing) {
        m_filling = false; // the list is being let go
        return;
    }
    const int count = int(m_shown.titles.size());
    const int to = std::min(count, from + kLinesPerTurn);
    // The model announces the added lines, so the view knows its new length; the data set after
    // that is silent and is in place before the next paint. With 4500 lines the blocks are 0 to
    // 1999, 2000 to 3999 and 4000 to 4499, and the last one ends the filling.
    m_list->addItems(m_shown.titles.mid(from, to - from));
    {
        const QSignalBlocker quiet(m_list->model());
        for (int i = from; i < to; ++i) {
            QListWidgetItem* item = m_list->item(i);
            item->setData(kSubtitleRole, m_shown.subtitles[i]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(m_state.selected.contains(i) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = to < count;
    if (m_filling) {
        // The list is the timer's context: when a rebuild deletes it, the waiting block is dropped
        // instead of running against a new list.
        QTimer::singleShot(0, m_list, [this, to] { fillList(to); });
    } else if (m_announceWhenFilled) {
        // Cleared before the signal, so that one reading is announced once. A list that fits into
        // the first block never gets here with the flag set; pickAndParseFile announces it itself.
        m_announceWhenFilled = false;
        Q_EMIT fileRead();
    }
}

void BoqImportDialog::refreshSelectionTexts()
{
    // Without a result there is nothing to count; this is also the case after releaseListThen has
    // given the result away.
    if (!m_state.result)
        return;
    const bool all = m_state.selected.size() == m_state.result->rows.size();
    if (m_toggleAll)
        m_toggleAll->setText(all ? text("deselectAll") : text("selectAll"));
    if (m_import) {
        m_import->setText(text("importRows") + QStringLiteral(" (%1)").arg(m_state.selected.size()));
        m_import->setEnabled(!m_state.selected.isEmpty() && !m_state.importing);
    }
}

QCoro::Task<> BoqImportDialog::pickAndParseFile()
{
    // The dialog can be destroyed while this coroutine waits. After a wait, self is checked before
    // a member is touched; results are kept in locals until then.
    QPointer<BoqImportDialog> self(this);
    setState({.result = std::nullopt, .error = std::nullopt, .busy = true, .selected = {}});
    // As the project file's dialogs: in Documents, never the list of drives.
    const std::optional<QString> path = m_container.get<FileDialogs>().openFileIn(
        window(), text("importBOQ"), QStringLiteral("csv tsv xlsx"),
        fileDialogStartFolder(m_container.get<KnownFolders>()));
    if (!self)
        co_return;
    if (!path || path->isEmpty()) {
        // Cancelling leads back to the start screen, not to an earlier list, since the busy state
        // set above has already replaced it. fileRead is sent here too, so a listener is not left
        // waiting.
        setState({});
        Q_EMIT fileRead();
        co_return;
    }
    const QString busyText = text("importBOQ");
    BoqImportDialogState next;
    ShownLines shown;
    // The list's texts are made on the worker too.
    const auto withShownLines = [](QFuture<BoqImportResult> reading) {
        // The continuation runs on the workers' pool, and rows and texts come back as one pair of
        // equal lengths. If the reading failed, the continuation is skipped and its exception
        // passes through to the co_await.
        return reading.then(&documentWorkers(), [](BoqImportResult result) {
            ShownLines lines = shownLinesOf(result);
            return std::make_pair(std::move(result), std::move(lines));
        });
    };
    try {
        // Only what follows the last dot counts, in any letter case: "bill.v2.XLSX" is opened as a
        // workbook. Other names go to the delimited reader.
        if (path->toLower().section(u'.', -1) == u"xlsx") {
            QFuture<BoqWorkbook> opening = openWorkbookInBackground(*path);
            BoqWorkbook book;
            {
                // The inner scope takes the card away before the question about the sheet appears.
                // Its destructor uses just its own guarded pointers, so it may run ahead of the
                // check on self.
                const WorkProgress progress(window(), busyText, opening);
                book = co_await opening;
            }
            if (!self)
                co_return;
            // A readable archive may still name no sheet. That arrives as an empty list, not as an
            // exception, and has to be caught before a sheet is picked.
            if (book.sheets.isEmpty()) {
                BoqImportDialogState failed;
                failed.error = QStringLiteral("No sheets found in workbook");
                setState(std::move(failed));
                Q_EMIT fileRead();
                co_return;
            }
            QString sheet = preferredSheet(book.sheets);
            if (book.sheets.size() > 1) {
                const Translations& translations = m_container.get<TranslationsProvider>().state();
                const std::optional<QString> chosen = co_await chooseSheet(this, translations, book.sheets, sheet);
                if (!self)
                    co_return;
                // Dismissing the question does not stop the import: the preferred sheet is read.
                if (chosen)
                    sheet = *chosen;
            }
            QFuture<BoqImportResult> reading = readWorkbookSheetInBackground(book.bytes, sheet);
            BoqImportResult result;
            {
                const WorkProgress progress(window(), busyText, reading);
                std::tie(result, shown) = co_await withShownLines(reading);
            }
            // Rows refused for their figures are shown with the reason, as
            // for a delimited file.
            if (result.rows.isEmpty() && result.errors.isEmpty())
                next.error = QStringLiteral("No data found in sheet \"%1\"").arg(sheet);
            else
                next.result = std::move(result);
        } else {
            QFuture<BoqImportResult> reading = readDelimitedFileInBackground(*path);
            // The delimited reader is handed the progress callback, so this card can move; the two
            // workbook jobs above ignore theirs.
            const WorkProgress progress(window(), busyText, reading);
            std::tie(next.result, shown) = co_await withShownLines(reading);
        }
    } catch (const std::exception& e) {
        // An exception from the worker is thrown again by co_await and ends up here. Whatever was
        // already put into next is dropped, so the error is shown without rows.
        next = {};
        next.error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (next.result) {
        // Every row starts out checked; the user takes away what is not wanted.
        next.selected.reserve(next.result->rows.size());
        for (int i = 0; i < next.result->rows.size(); ++i)
            next.selected.insert(i);
    }
    // The texts must be in place before setState, or rebuild would find the counts different and
    // make them again on the window's thread. setState adds the first block at once, and m_filling
    // then tells whether more blocks are to come.
    m_shown = std::move(shown);
    m_filling = false;
    setState(std::move(next));
    // A long list is still being filled: it announces itself when done.
    if (m_filling)
        m_announceWhenFilled = true;
    else
        Q_EMIT fileRead();
}

QCoro::Task<> BoqImportDialog::importSelectedRows()
{
    if (!m_state.result || m_state.selected.isEmpty() || m_state.importing)
        co_return;
    QPointer<BoqImportDialog> self(this);
    // Every line, as most imports go, is the list itself, not a copy.
    QList<BoqImportRow> lines;
    // Equal counts mean all rows, and assigning the QList merely shares its data.
    if (m_state.selected.size() == m_state.result->rows.size()) {
        lines = m_state.result->rows;
    } else {
        // A set has no order of its own; sorting brings the rows back into the order of the file,
        // so 7, 2, 5 is stored as 2, 5, 7.
        QList<int> indexes(m_state.selected.begin(), m_state.selected.end());
        std::sort(indexes.begin(), indexes.end());
        lines.reserve(indexes.size());
        for (int i : indexes)
            lines.append(m_state.result->rows[i]);
    }
    // Set directly, not through setState, which would build the list again. The flag turns away a
    // second start and makes a waiting fillList block give up.
    m_state.importing = true;
    m_body->setEnabled(false);
    m_actions->setEnabled(false);
    // The close button sits in the title bar, outside the two widgets just disabled, so it has to
    // be switched off by itself.
    if (auto* close = findChild<QToolButton*>(QStringLiteral("importClose")))
        close->setEnabled(false);

    // One step: all of them or, when the store refuses, none (the rows
    // holder shows the error). The rows are written on a connection of the
    // worker's own; the window's one is not touched meanwhile.
    AppContainer& container = m_container;
    // The container may go (with the window) while the worker stores: the
    // rows are then shown by nobody, and nothing here touches it.
    QPointer<AppContainer> alive = &container;
    auto& holder = container.get<ComputationRowsNotifier>();
    // Noted before the wait: showImportedRows compares it with the project that is current when
    // the rows come back.
    const QString projectId = container.get<CurrentProjectIdProvider>().value();
    qsizetype stored = 0;
    try {
        const std::optional<QString> databasePath = importDatabasePath(container);
        if (databasePath) {
            QFuture<std::shared_ptr<AppendedRows>> storing =
                storeImportedRowsInBackground(*databasePath, projectId, lines, holder.shownRows());
            const WorkProgress progress(window(), text("importRows"), storing);
            // A failed write throws here and goes to the catch below. Afterwards alive is checked,
            // not self: while the container lives, the rows are shown even if the dialog has gone.
            const std::shared_ptr<AppendedRows> rows = co_await storing;
            if (!alive)
                co_return;
            stored = showImportedRows(container, projectId, std::move(*rows));
        } else {
            // With no file for a second connection to open, the rows are written right here
            // through the application's connection, and the window waits meanwhile.
            stored = showImportedRows(container, projectId,
                                      storeImportedRows(container.get<AppDatabase>().database(), projectId, lines));
        }
    } catch (const std::exception& e) {
        if (!alive)
            co_return;
        // The error goes into the holder's state, not into this dialog. stored is still 0, and the
        // dialog goes on to close with that answer.
        holder.refreshUndoFlags(holder.state().copyWith({.error = QString::fromUtf8(e.what())}));
    }
    if (!self)
        co_return;
    // Tens of thousands of lines take a while to free: the list is emptied
    // a block per turn, the rest is freed on a worker, then the dialog
    // answers and closes.
    releaseListThen([this, stored] { answer(int(stored)); });
}

void BoqImportDialog::releaseListThen(const std::function<void()>& done)
{
    constexpr int kLinesPerTurn = 2000;
    // Lines are taken from the end, so those left keep their places: 4500 lines go as 2500 to
    // 4499, 500 to 2499 and 0 to 499. m_state.importing is already set by then, which keeps
    // fillList from adding lines in between.
    if (m_list && m_list->count() > 0) {
        const int count = m_list->count();
        const int from = std::max(0, count - kLinesPerTurn);
        m_list->model()->removeRows(from, count - from);
        // The callback is copied into the lambda, because the reference ends with this call. If
        // the dialog is destroyed first, the timer is dropped and done is not called.
        QTimer::singleShot(0, this, [this, done] { releaseListThen(done); });
        return;
    }
    // std::exchange leaves the members empty and moves their contents into one shared pair. The
    // worker's lambda ends up with the sole pointer to it, so reset() destroys the pair there
    // while done() already runs here.
    auto held = std::make_shared<std::pair<std::optional<BoqImportResult>, ShownLines>>(
        std::exchange(m_state.result, std::nullopt), std::exchange(m_shown, ShownLines{}));
    documentWorkers().start([held = std::move(held)]() mutable { held.reset(); });
    done();
}

// The sheet names are taken by value, so the coroutine has its own copies while the question is
// open. The preferred one is marked with the filled radio icon; a dismissed question gives no
// value.
QCoro::Task<std::optional<QString>> chooseSheet(QWidget* anchor, const Translations& translations,
                                                QStringList sheets, QString preferred)
{
    QList<ListDialogOption> options;
    for (int i = 0; i < sheets.size(); ++i)
        options.append({QStringLiteral("sheet%1").arg(i), sheets[i] == preferred ? glyph::radioOn : glyph::radioOff,
                        sheets[i], sheets[i]});
    const std::optional<QVariant> answer =
        co_await ListDialog::ask(anchor, translations.tr(QStringLiteral("selectSheet")), std::nullopt, options);
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<std::optional<int>> showBoqImportDialog(AppContainer& container, QWidget* screen)
{
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(screen, new BoqImportDialog(container));
    // No answer and the close button's invalid one both mean that nothing was imported. A 0 is a
    // real answer: the store failed, or another project was opened before the rows could be shown.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toInt();
}

} // namespace qd

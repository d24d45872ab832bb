/*
 * Lists a project's billing statements, newest first, and turns the executed rows not yet billed
 * into a new one. SalPanel::rebuild() draws the pending band and the statement cards from the
 * notifiers' state. generateSal() takes a snapshot of rows and amount, awaits
 * showSalPeriodDialog(), and hands the confirmed dates, percents and notes to the statement
 * holder's closePeriod(). The dialog computes a live preview but bills nothing itself.
 * m_generating stays set from before the dialog opens until the coroutine ends, so a second run
 * cannot start in between.
 */
#include "followup/sal_panel.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/calendar.h"
#include "core/ui/colors.h"
#include "core/ui/columns_layout.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "followup/followup_providers.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/pricing_totals.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace qd {

namespace {

// 2,592,000 seconds. It sets the default start of the period, thirty days before now, and the last
// day the end field accepts, thirty days after now.
constexpr qint64 kThirtyDaysSecs = 30 * 24 * 3600;
const QDate kFirstPickableDate(2020, 1, 1);

// Takes the date in the time zone the value already carries, with no conversion: 5 March 2024
// gives "05/03/2024". An invalid time gives an empty text.
QString dayText(const QDateTime& time)
{
    return time.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// An empty name leaves the object name unset, as the plain captions do. Labels with a name can be
// found by it.
QLabel* label(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    ui::setKind(l, kind);
    return l;
}

// Returns a ColouredText and not a plain label because callers change the text and colour later:
// the preview is rewritten on typing, and the pending amount is recoloured on a rebuild.
ColouredText* boldAmount(const QString& text, const QColor& colour, const QString& name, QWidget* parent)
{
    auto* l = new ColouredText(parent);
    l->setObjectName(name);
    l->setText(text);
    l->setColor(colour);
    l->setEmphasis(true);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The success green, lighter on the dark theme's tinted bands.
QColor netPayableColor()
{
    return QColor::fromRgba(ui::isDarkTheme() ? ui::kGreenSwatch.main : ui::kSuccessGreen);
}

QLabel* iconLabel(char16_t glyph, const QColor& colour, int size, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(ui::materialIcon(glyph, colour, size).pixmap(size, size));
    return l;
}

// The green band of a net payable: the label on the left, the amount bold on
// the right.
FilledBox* netPayableBand(const QString& caption, const QString& amount, const QString& amountName, QWidget* parent)
{
    // The fill and the amount's colour are resolved from the theme in force now. A theme change
    // needs a new band, which the panel gets by building new cards.
    auto* band = new FilledBox(ui::tintedSurfaceColor(ui::kGreenSwatch), parent, 6);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(label(caption, ui::kind::body, QString(), band));
    row->addStretch(1);
    row->addWidget(boldAmount(amount, netPayableColor(), amountName, band));
    return band;
}

// Builds caption, field and percent sign as one column and adds it to the given layout with
// stretch 1, so two fields added in a row share the width equally. The field is returned for the
// caller to read.
QLineEdit* percentField(const QString& caption, const QString& text, const QString& name, QWidget* parent,
                        QBoxLayout* into)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(label(caption, ui::kind::fieldLabel, QString(), parent));
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    // A hint for on-screen keyboards, not a validator: other characters can still be typed, and
    // the text goes to readBillingPercent() as it stands.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("%"), parent));
    column->addLayout(row);
    into->addLayout(column, 1);
    return field;
}

// The field edits the day alone. The time of day of the value passed in is not kept here; the
// dialog holds it in m_start and m_end and joins it again in request().
QDateEdit* dateField(const QString& caption, const QDateTime& value, const QDate& last, const QString& name,
                     LanguageType language, QWidget* parent, QBoxLayout* into)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(label(caption, ui::kind::fieldLabel, QString(), parent));
    auto* field = new QDateEdit(parent);
    field->setObjectName(name);
    field->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    field->setCalendarPopup(true);
    ui::setCalendarLanguage(field, language);
    // Both ends can be picked. The limits are in place before the value is set, so the starting
    // day is held to them as well.
    field->setDateRange(kFirstPickableDate, last);
    field->setDate(value.date());
    column->addWidget(field);
    into->addLayout(column, 1);
    return field;
}

} // namespace

// ---- SalStatementCard --------------------------------------------------------------

SalStatementCard::SalStatementCard(const SalStatement& s, CurrencyType currency, const Translations& t,
                                   QWidget* parent)
    : FilledBox(ui::cardColor(), parent)
{
    // The constructor reads the statement once and keeps no reference to it, so a statement that
    // changes is shown by a new card.
    setObjectName(QStringLiteral("salCard"));
    setBorder(outlineColor());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(QStringLiteral("SAL ") + QString::number(s.salNumber), ui::kind::numberBadge,
                            QStringLiteral("salBadge"), this));
    header->addWidget(label(dayText(s.periodStart) + QStringLiteral(" \u2014 ") + dayText(s.periodEnd),
                            ui::kind::secondary, QStringLiteral("salPeriod"), this));
    header->addStretch(1);
    // An unsigned statement gets no mark at all rather than a hidden or grey one, so a lookup of
    // "salSigned" finds nothing.
    if (s.isSigned) {
        QLabel* mark = iconLabel(followup_icon::verified, QColor::fromRgba(ui::kSuccessGreen), 20, this);
        mark->setObjectName(QStringLiteral("salSigned"));
        header->addWidget(mark);
    }
    column->addLayout(header);

    // Side by side on a wide panel, one under the other on a narrow one.
    auto* figures = new ColumnsLayout(nullptr, 12);
    // Captures by reference, which holds because it is called just below, within the constructor.
    // The key must be Latin-1 and names the translated caption.
    const auto figure = [&](const char* key, double amount, const QString& name, bool bold) {
        QLabel* value = label(formatMoney(amount, currency), ui::kind::body, name, this);
        if (bold) {
            QFont f = value->font();
            f.setBold(true);
            value->setFont(f);
        }
        figures->addWidget(captionedFigure(t.tr(QString::fromLatin1(key)), value, this));
    };
    // The amount billed before this statement stands under "budget".
    figure("budget", s.previousAmount, QStringLiteral("salPrevious"), false);
    figure("executed", s.currentAmount, QStringLiteral("salCurrent"), true);
    figure("grandTotal", s.totalAmount, QStringLiteral("salTotal"), false);
    column->addLayout(figures);

    // The row is left out entirely when both percents are zero, so the card keeps no gap for it.
    // With discount 0 and withholding 0.5, the row holds the withholding alone.
    if (s.discountPercent > 0 || s.withholdingPercent > 0) {
        auto* percents = new QHBoxLayout;
        percents->setSpacing(16);
        if (s.discountPercent > 0)
            percents->addWidget(label(t.tr(QStringLiteral("discount")) + QStringLiteral(": ")
                                          + statementPercentText(s.discountPercent),
                                      ui::kind::secondary, QStringLiteral("salDiscount"), this));
        if (s.withholdingPercent > 0)
            percents->addWidget(label(t.tr(QStringLiteral("withholding")) + QStringLiteral(": ")
                                          + statementPercentText(s.withholdingPercent),
                                      ui::kind::secondary, QStringLiteral("salWithholding"), this));
        percents->addStretch(1);
        column->addLayout(percents);
    }

    // Shows the net amount recorded in the statement. It is not worked out again from the total
    // and the percents above.
    column->addWidget(netPayableBand(t.tr(QStringLiteral("netPayable")), formatMoney(s.netPayable, currency),
                                     QStringLiteral("salNetPayable"), this));

    auto* footer = new QHBoxLayout;
    footer->addWidget(label(QString::number(s.rowCount) + QLatin1Char(' ') + t.tr(QStringLiteral("rows")),
                            ui::kind::caption, QStringLiteral("salRowCount"), this));
    footer->addStretch(1);
    footer->addWidget(label(dayText(s.closedAt), ui::kind::caption, QStringLiteral("salClosedAt"), this));
    column->addLayout(footer);
}

// ---- SalGenerateDialog -------------------------------------------------------------

SalGenerateDialog::SalGenerateDialog(const Translations& t, LanguageType language, CurrencyType currency,
                                     const QList<ComputationRow>& rows, double amount, const QDateTime& now,
                                     QWidget* parent)
    : QFrame(parent),
      m_currency(currency),
      m_amount(amount),
      m_start(now.addSecs(-kThirtyDaysSecs)),
      m_end(now)
{
    // The amount and the current time are fixed when the dialog is built. Opened on 15 March 2025
    // at 14:30, the period starts out as 13 February to 15 March, and both ends carry a time of
    // day for request() to reuse.
    setObjectName(QStringLiteral("salDialog"));
    ui::setKind(this, ui::kind::dialog);
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(followup_icon::receipt, ui::linkColor(), 24, this));
    titleRow->addWidget(label(t.tr(QStringLiteral("generateSAL")), ui::kind::dialogTitle,
                              QStringLiteral("salDialogTitle"), this), 1);
    column->addLayout(titleRow);

    auto* summary = new FilledBox(ui::tintedSurfaceColor(ui::kBlueSwatch), this, 6);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(12, 8, 12, 8);
    summaryRow->addWidget(label(QString::number(rows.size()) + QLatin1Char(' ') + t.tr(QStringLiteral("rows")),
                                ui::kind::body, QStringLiteral("salDialogSummary"), summary));
    summaryRow->addStretch(1);
    summaryRow->addWidget(boldAmount(formatMoney(amount, currency), ui::primaryTextColor(),
                                     QStringLiteral("salDialogAmount"), summary));
    column->addWidget(summary);

    // Besides sparing an empty frame, the test is needed by the height calculation below, which
    // reads the first item of the list and would dereference null without rows.
    if (!rows.isEmpty()) {
        auto* box = new FilledBox(ui::backgroundColor(), this);
        box->setBorder(outlineColor());
        box->setObjectName(QStringLiteral("salDialogRows"));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(1, 1, 1, 1);
        QScrollArea* scroll = verticalList(QStringLiteral("salDialogRowList"), box);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(10, 6, 10, 6);
        listColumn->setSpacing(4);
        for (const ComputationRow& row : rows) {
            auto* line = new QHBoxLayout;
            auto* description = new ElidedLabel(list);
            description->setText(row.description);
            description->setColor(ui::primaryTextColor());
            // The description takes the spare width and is elided when short of it, so the amount
            // next to it keeps its full text.
            line->addWidget(description, 1);
            line->addWidget(label(formatMoney(lineTotal(row), currency), ui::kind::secondary, QString(), list));
            listColumn->addLayout(line);
        }
        // Called once the rows are in the layout, so the scroll area starts from the list's real
        // size. It also takes ownership of the list, which was created without a parent.
        scroll->setWidget(list);
        scroll->viewport()->setAutoFillBackground(false);
        boxColumn->addWidget(scroll);
        // At most 120 px, ending under a whole line: a line cut at the
        // list's foot would show its amount without the comma's tail.
        const int lineHeight = listColumn->itemAt(0)->sizeHint().height();
        // The 2 is the box's top and bottom margin, the 12 the list's. One spacing is added
        // because n lines have n - 1 gaps. With lines of 16 and spacing 4, 110 / 20 gives 5 whole
        // lines, so the height is 12 + 100 - 4 + 2 = 110. Three rows need 12 + 56 + 2 = 70 and get
        // just that. A very tall line still counts as one, so the list never shrinks to nothing.
        const int spacing = listColumn->spacing();
        const int wholeLines = std::max(1, (120 - 2 - 12 + spacing) / (lineHeight + spacing));
        const int height = std::min(list->sizeHint().height(), 12 + wholeLines * (lineHeight + spacing) - spacing) + 2;
        // Equal maximum and minimum fix the height, so the dialog's layout can neither stretch the
        // box nor squeeze it into half a line.
        box->setMaximumHeight(height);
        box->setMinimumHeight(height);
        column->addWidget(box);
    }

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    // The period may not start after today, while the end below may lie up to thirty days ahead.
    // On 15 March the last days on offer are 15 March and 14 April.
    m_startField = dateField(t.tr(QStringLiteral("periodStart")), m_start, now.date(), QStringLiteral("salPeriodStart"),
                             language, this, dates);
    m_endField = dateField(t.tr(QStringLiteral("periodEnd")), m_end, now.addSecs(kThirtyDaysSecs).date(),
                           QStringLiteral("salPeriodEnd"), language, this, dates);
    column->addLayout(dates);

    auto* percents = new QHBoxLayout;
    percents->setSpacing(12);
    // The starting texts count as input: if the user leaves them alone, the request carries what
    // readBillingPercent() makes of "0" and "0.5".
    m_discount = percentField(t.tr(QStringLiteral("discount")), QStringLiteral("0"), QStringLiteral("salDiscountField"),
                              this, percents);
    m_withholding = percentField(t.tr(QStringLiteral("withholding")), QStringLiteral("0.5"),
                                 QStringLiteral("salWithholdingField"), this, percents);
    column->addLayout(percents);

    column->addWidget(label(t.tr(QStringLiteral("rowNotes")), ui::kind::fieldLabel, QString(), this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("salNotesField"));
    // Tab moves on to the buttons instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->ensurePolished(); // the sheet's font and padding
    // Room for two lines of text; longer notes scroll. The font metrics are read after the polish
    // above, otherwise the height would be computed from the font in use before the style sheet
    // applies.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 2 * 13 + 2
                            + 2 * int(m_notes->document()->documentMargin()) + 4);
    column->addWidget(m_notes);

    auto* preview = new FilledBox(ui::tintedSurfaceColor(ui::kGreenSwatch), this, 6);
    auto* previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(12, 8, 12, 8);
    previewRow->addWidget(label(t.tr(QStringLiteral("netPayable")), ui::kind::body, QString(), preview));
    previewRow->addStretch(1);
    m_preview = boldAmount(QString(), netPayableColor(), QStringLiteral("salPreview"), preview);
    previewRow->addWidget(m_preview);
    column->addWidget(preview);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(t.tr(QStringLiteral("cancel")), this);
    cancel->setObjectName(QStringLiteral("salCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(t.tr(QStringLiteral("generateSAL")), this);
    confirm->setObjectName(QStringLiteral("salConfirm"));
    ui::setKind(confirm, ui::kind::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // The percents are the two inputs the net amount depends on. The dates and notes do not change
    // it, so they are not connected.
    connect(m_discount, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    connect(m_withholding, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    // The parent is looked up at the moment of the click, because the dialog is constructed before
    // it is placed in an overlay. Without an overlay as parent the buttons do nothing.
    const auto finish = [this](const QVariant& answer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(parentWidget()))
            dialog->finish(answer);
    };
    // Cancel answers with an invalid QVariant and confirm with a valid one. showSalPeriodDialog()
    // tells them apart by validity, so the value true itself is not read.
    connect(cancel, &QPushButton::clicked, this, [finish] { finish(QVariant()); });
    connect(confirm, &QPushButton::clicked, this, [finish] { finish(QVariant(true)); });
    // Comes last because it reads both percent fields and writes the preview label, which have to
    // exist by now. It replaces the empty text the label was created with.
    refreshPreview();
}

// Reads the percents through the same function as request(), so the preview and the request agree
// on what a typed text means. The amount is the one given at opening, even if more rows have been
// executed since.
double SalGenerateDialog::preview() const
{
    return netPayablePreview(m_amount, readBillingPercent(m_discount->text()),
                             readBillingPercent(m_withholding->text()));
}

void SalGenerateDialog::refreshPreview()
{
    m_preview->setText(formatMoney(preview(), m_currency));
}

// Reads the widgets as they are now, so it has to be called while the dialog exists. Notes made of
// blanks alone become empty. The values are matched by position, with withholding ahead of
// discount, while generateSal() passes the pair on with discount first.
SalPeriodRequest SalGenerateDialog::request() const
{
    // A picked day keeps the time of day the field started with.
    return {QDateTime(m_startField->date(), m_start.time()), QDateTime(m_endField->date(), m_end.time()),
            readBillingPercent(m_withholding->text()), readBillingPercent(m_discount->text()),
            m_notes->toPlainText().trimmed()};
}

// A coroutine that yields a request on confirm and nothing otherwise. Rows and time are taken by
// value; the translations are a reference and are used before the first suspension.
QCoro::Task<std::optional<SalPeriodRequest>> showSalPeriodDialog(QWidget* context, const Translations& t,
                                                                LanguageType language, CurrencyType currency,
                                                                QList<ComputationRow> rows, double amount,
                                                                QDateTime now)
{
    auto* dialog = new SalGenerateDialog(t, language, currency, rows, amount, now);
    // The overlay may destroy the dialog before this coroutine resumes. The pointer then reads
    // null and the result is the same as a cancel.
    QPointer<SalGenerateDialog> card(dialog);
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(context, dialog);
    // The card lives until the overlay is deleted later: read it now.
    if (!answer || !answer->isValid() || !card)
        co_return std::nullopt;
    co_return card->request();
}

// ---- SalPanel ------------------------------------------------------------------------

SalPanel::SalPanel(AppContainer& container, QWidget* parent)
    : QWidget(parent),
      m_translations(container.get<TranslationsProvider>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_projectId(container.get<CurrentProjectIdProvider>()),
      m_sal(container.get<SalNotifier>()),
      m_unbilledRows(container.get<UnbilledExecutedRowsProvider>()),
      m_unbilledAmount(container.get<UnbilledExecutedAmountProvider>()),
      m_clock(container.get<Clock>()),
      m_language(container.get<LanguageNotifier>())
{
    // The project id, the clock and the language are read when needed and not cached: the id at
    // loading and generating, the other two when the dialog opens.
    setObjectName(QStringLiteral("salPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_generate = new QPushButton(this);
    m_generate->setObjectName(QStringLiteral("salGenerate"));
    ui::setKind(m_generate, ui::kind::outlined);
    m_generate->setCursor(Qt::PointingHandCursor);
    connect(m_generate, &QPushButton::clicked, this, [this] { runGuarded(generateSal()); });
    column->addWidget(m_generate);

    m_pending = new FilledBox(ui::tintedSurfaceColor(ui::kOrangeSwatch), this);
    m_pending->setObjectName(QStringLiteral("salPending"));
    auto* pendingRow = new QHBoxLayout(m_pending);
    pendingRow->setContentsMargins(12, 10, 12, 10);
    pendingRow->setSpacing(8);
    // This icon's colour is a constant and does not depend on the theme, so it is set once here,
    // unlike the band's fill and amount, which rebuild() sets again.
    pendingRow->addWidget(iconLabel(followup_icon::pending, QColor::fromRgba(ui::kDeepOrange), 20, m_pending));
    m_pendingText = label(QString(), ui::kind::body, QStringLiteral("salPendingText"), m_pending);
    pendingRow->addWidget(m_pendingText);
    pendingRow->addStretch(1);
    m_pendingAmount = boldAmount(QString(), ui::primaryTextColor(), QStringLiteral("salPendingAmount"), m_pending);
    pendingRow->addWidget(m_pendingAmount);
    column->addWidget(m_pending);

    m_scroll = verticalList(QStringLiteral("salList"), this);
    column->addWidget(m_scroll, 1);

    // The rows and their amount are separate sources, so one change of the executed rows may cause
    // two rebuilds. Each rebuild reads the whole state afresh, so the order in which they arrive
    // does not matter.
    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{
             &m_translations, &m_currency, &m_sal, &m_unbilledRows, &m_unbilledAmount})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuild(); }));
    rebuild();
    rebuildOnThemeChange(this, guardedSlot([this] { rebuild(); }));
    // The statements of the open project replace whatever the holder shows,
    // once the panel is built.
    QTimer::singleShot(0, this, guardedSlot([this] { loadStatements(); }));
}

// Uses the project that is current when the event loop gets here. The cards follow through the
// holder's changed signal, so nothing is drawn from this method.
void SalPanel::loadStatements()
{
    m_sal.load(m_projectId.value());
}

// Keeps the flag and the button in step. The disabled button stops clicks; generateSal() tests the
// flag too, which covers a call that does not come from the button.
void SalPanel::setGenerating(bool generating)
{
    m_generating = generating;
    m_generate->setEnabled(!generating);
}

void SalPanel::rebuild()
{
    const Translations& t = m_translations.state();
    const CurrencyType currency = m_currency.value();
    const qsizetype unbilled = m_unbilledRows.value().size();

    m_generate->setText(t.tr(QStringLiteral("generateSAL")));
    m_generate->setIcon(ui::materialIcon(followup_icon::receipt, ui::linkColor(), 20));
    // Without unbilled rows there is nothing to close, so the button and the orange band disappear
    // together and the list moves up.
    m_generate->setVisible(unbilled > 0);
    m_pending->setVisible(unbilled > 0);
    m_pending->setFill(ui::tintedSurfaceColor(ui::kOrangeSwatch));
    m_pendingText->setText(QString::number(unbilled) + QLatin1Char(' ') + t.tr(QStringLiteral("rows"))
                           + QLatin1Char(' ') + t.tr(QStringLiteral("executed")));
    m_pendingAmount->setText(formatMoney(m_unbilledAmount.value(), currency));
    m_pendingAmount->setColor(ui::primaryTextColor());

    // Created ahead of the replacement and destroyed at the end of the function, so it spans the
    // whole exchange of the list's content.
    const KeptListPlace place(m_scroll);
    QVBoxLayout* column = replaceListContent(m_scroll, QStringLiteral("salListContent"), 10);
    QWidget* content = m_scroll->widget();
    const QList<SalStatement>& items = m_sal.state().items;
    if (items.isEmpty()) {
        addEmptyView(column, QStringLiteral("salEmpty"), followup_icon::receipt,
                     {{QStringLiteral("salEmptyText"), t.tr(QStringLiteral("noSalYet")), ui::kind::secondary}});
    } else {
        // Newest first: the state holds them by ascending number.
        for (qsizetype i = items.size() - 1; i >= 0; --i)
            column->addWidget(new SalStatementCard(items.at(i), currency, t, content));
        // Spare height goes below the last card, so a short list stays at the top.
        column->addStretch(1);
    }
}

QCoro::Task<> SalPanel::generateSal()
{
    // Returns before the scope guard exists, so a rejected second call does not clear the flag of
    // the run in progress.
    if (m_generating)
        co_return;
    QPointer<SalPanel> self(this);
    // This and the values below are copies taken before the dialog opens. A project, currency or
    // language changed meanwhile does not affect this run: the statement is closed for the project
    // it was started on.
    const Translations t = m_translations.state();
    const QString projectId = m_projectId.value();
    const CurrencyType currency = m_currency.value();
    const double amount = m_unbilledAmount.value();
    const QList<ComputationRow> rows = m_unbilledRows.value();
    // The button is hidden in this case, but a call from elsewhere can still arrive here. The flag
    // is not set yet, so there is nothing to undo.
    if (rows.isEmpty()) {
        ui::showSnackMessage(QPointer<QWidget>(this), t.tr(QStringLiteral("noDataToExport")));
        co_return;
    }
    // A second generate waits until this one has billed its rows.
    setGenerating(true);
    // Clears the flag on whichever way the coroutine ends: cancel, failure, exception or success.
    // It goes through the QPointer because the panel may be gone by then.
    auto reset = qScopeGuard([self] {
        if (self)
            self->setGenerating(false);
    });
    const std::optional<SalPeriodRequest> request =
        co_await showSalPeriodDialog(this, t, m_language.state(), currency, rows, amount, m_clock.now());
    // Either the panel was destroyed while the dialog was open, or the user did not confirm. In
    // both cases no period is closed.
    if (!self || !request)
        co_return;
    // Passes no rows and no amount: those captured above served the dialog. The billed figures are
    // the ones in the statement that comes back.
    const std::optional<SalStatement> statement = m_sal.closePeriod(
        {projectId, request->periodStart, request->periodEnd, request->discountPercent,
         request->withholdingPercent, request->notes});
    if (!self)
        co_return;
    // The message quotes the net amount of the returned statement, not the dialog's preview. The
    // new card is not added here; it comes with the rebuild that follows the holder's changed
    // signal.
    if (statement) {
        ui::showSnackMessage(QPointer<QWidget>(self.data()),
                             QStringLiteral("SAL ") + QString::number(statement->salNumber) + QStringLiteral(" \u2014 ")
                                 + formatMoney(statement->netPayable, currency));
    } else {
        // No statement came back, so the message uses the error background. The dialog is already
        // closed and its entries are not carried into a new attempt.
        ui::SnackOptions failure;
        failure.background = QColor::fromRgba(ui::kErrorRed);
        ui::showSnackMessage(QPointer<QWidget>(self.data()), t.tr(QStringLiteral("errorOccurred")), failure);
    }
}

} // namespace qd

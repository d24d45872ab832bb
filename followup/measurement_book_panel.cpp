/*
 * Shows the measurement book, with budget against executed in a header, a search field and a card
 * per line that lists the executed rows behind it. Changes in the stores flow one way: totals and
 * currency redraw the header at once, while lines and rows schedule a single rebuild of the card
 * list. Adding, copying, editing and deleting go to the rows notifier, and the cards change when
 * its signal comes back, not from the action itself. An executed row opens in an editor over the
 * window, which stays tied to the stored row and closes when that row is gone. The same panel
 * serves the workspace and the page for narrow windows.
 */
#include "followup/measurement_book_panel.h"

#include "boq/row_editor.h"
#include "boq/row_editor_host.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "followup/followup_providers.h"
#include "pricing/margin_tax_bar.h"
#include "projects/project_dialogs.h"
#include "store/current_project.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace qd {

namespace {

// Has to stand out on the error red that the header turns to above 100%.
constexpr QRgb kAmber = 0xFFFFC107;
constexpr int kAddedMessageMs = 1000;
constexpr int kDeletedMessageMs = 2000;

// Longer than the two above because this message carries an undo action, which has to stay up long
// enough to be reached.
constexpr int kDeletedRowMessageMs = 6000;
constexpr int kSheetMaxWidth = 760;

ui::SnackOptions lasting(int ms)
{
    ui::SnackOptions options;
    options.durationMs = ms;
    return options;
}

// Keeps the day and drops the time; a row that has no date gets a dash, so its place in the line
// isn't left blank.
QString measuredText(const std::optional<QDateTime>& measuredAt)
{
    return measuredAt ? measuredAt->date().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("\u2014");
}

// One executed row of a card: its date and quantity; a click anywhere on it
// opens it.
class ExecutedRowLine : public QFrame {
public:
    ExecutedRowLine(const ExecutedRowEntry& entry, int number, const Translations& t,
                    std::function<void()> open, QWidget* parent)
        : QFrame(parent), m_open(std::move(open))
    {
        setObjectName(QStringLiteral("executedRow"));
        setProperty("rowId", entry.rowId);
        setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(4, 0, 0, 0);
        line->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setPixmap(ui::materialIcon(followup_icon::event, ui::secondaryTextColor(), 16).pixmap(16, 16));
        line->addWidget(icon);
        auto* date = new QLabel(QStringLiteral("%1. ").arg(number) + measuredText(entry.measuredAt), this);
        date->setObjectName(QStringLiteral("executedRowDate"));
        ui::setKind(date, ui::kind::secondary);
        line->addWidget(date);
        line->addStretch(1);
        auto* quantity = new QLabel(formatAmount(entry.quantity) + QLatin1Char(' ') + unitLabel(entry.unit), this);
        quantity->setObjectName(QStringLiteral("executedRowQuantity"));
        quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(quantity);
        QToolButton* edit = iconButton(QStringLiteral("executedRowOpen"), followup_icon::edit, ui::linkColor(),
                                       t.tr(QStringLiteral("openAction")), this);
        line->addWidget(edit);
        // The button accepts its own mouse release, so a click on it doesn't travel on to
        // mouseReleaseEvent and open the row twice. The plain labels let theirs through, which
        // makes the rest of the line clickable.
        connect(edit, &QToolButton::clicked, this, [this] { guarded(m_open); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release goes to the widget that took the press even when the pointer has moved away,
        // so the rect test drops a click that was dragged off the line.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            guarded(m_open);
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_open;
};

// The card the row editor sits in over the window: as tall as the window
// allows, at most kSheetMaxWidth wide; the editor scrolls inside it.
class ExecutedRowSheet : public QFrame {
public:
    using QFrame::QFrame;
    // Measured against the parent, with a fixed size standing in while there is none. If the
    // margin were 20, a parent 600 wide would give 560, and one 1000 wide would give 760, because
    // 960 is above the limit.
    QSize sizeHint() const override
    {
        const QWidget* host = parentWidget();
        if (!host)
            return {kSheetMaxWidth, 600};
        const int margin = ui::kDialogWindowMargin;
        return {std::min(kSheetMaxWidth, host->width() - 2 * margin), host->height() - 2 * margin};
    }
    // Zero keeps the editor's own minimum from setting a lower bound on the card, so a small
    // window can squeeze it and the scroll area takes over.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// The 1-based place of the row among the executed rows of its description,
// 0 when it is none of them.
int executedNumber(const QList<ComputationRow>& rows, const ComputationRow& row)
{
    // Counts in list order, the order executedRowEntries keeps too, so the editor shows the number
    // the card shows. For wall (estimate), wall (executed), roof (executed), wall (executed), the
    // last row is number 2.
    int number = 0;
    for (const ComputationRow& r : rows) {
        if (!r.isAccounting || r.description != row.description)
            continue;
        ++number;
        if (r.id == row.id)
            return number;
    }
    return 0;
}

// Null for an unknown id and also for a row that is not an executed one, so callers treat both as
// gone. The pointer leads into the given list and holds only while that list is unchanged.
const ComputationRow* executedRowOf(const QList<ComputationRow>& rows, const QString& rowId)
{
    for (const ComputationRow& r : rows) {
        if (r.id == rowId)
            return r.isAccounting ? &r : nullptr;
    }
    return nullptr;
}

} // namespace

// Groups by the exact description, the key rebuildList uses to hand a card its rows. The panel
// also compares two of these results to decide whether to redraw, so whatever a card shows of a
// row has to be in its entry; a value left out would change without a redraw. A description
// without executed rows gets no key.
QHash<QString, QList<ExecutedRowEntry>> executedRowEntries(const QList<ComputationRow>& rows)
{
    QHash<QString, QList<ExecutedRowEntry>> entries;
    for (const ComputationRow& row : rows) {
        if (row.isAccounting)
            entries[row.description].append(
                ExecutedRowEntry{row.id, row.measurementDate, computeRowQuantity(row), row.rowUnitType});
    }
    return entries;
}

// ---- MeasurementBookLineCard --------------------------------------------------------

MeasurementBookLineCard::MeasurementBookLineCard(const MeasurementBookLine& line,
                                                 const QList<ExecutedRowEntry>& executedRows, const Translations& t,
                                                 Actions actions, QWidget* parent)
    : FilledBox(ui::cardColor(), parent), m_line(line)
{
    setObjectName(QStringLiteral("bookLine"));
    const bool over = line.isOverBudget();
    const QColor status = lineStatusColor(lineStatus(line));
    const QColor red = QColor::fromRgba(ui::kErrorRed);
    setBorder(over ? red : outlineColor());
    setAccessibleName(lineAccessibleLabel(line));

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 8, 8, 10);
    m_column->setSpacing(6);

    m_firstLine = new QHBoxLayout;
    m_firstLine->setSpacing(6);
    if (line.isNewPrice) {
        m_firstLine->addWidget(newPriceBadge(QStringLiteral("lineBadge"), this), 0, Qt::AlignVCenter);
    }
    auto* description = new ElidedLabel(this);
    description->setObjectName(QStringLiteral("lineDescription"));
    description->setText(line.description);
    description->setColor(ui::primaryTextColor());
    // The label may cut the text to fit, so the tooltip carries it in full.
    description->setToolTip(line.description);
    QFont strong = description->font();
    strong.setWeight(QFont::DemiBold);
    description->setFont(strong);
    m_firstLine->addWidget(description, 1);
    m_column->addLayout(m_firstLine);

    // Starts as a row of its own at index 1, under the description. The placeActions call at the
    // end of the constructor moves it up when the card is wide enough.
    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("lineActions"));
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    // Pushes the buttons to the right edge while they have a row to themselves.
    actionRow->addStretch(1);
    auto* remove = iconButton(QStringLiteral("lineDelete"), ui::icon::deleteIcon, red, t.tr(QStringLiteral("delete")),
                              m_actions);
    auto* copy = iconButton(QStringLiteral("lineCopy"), followup_icon::copy, ui::secondaryTextColor(),
                            t.tr(QStringLiteral("importBOQ")), m_actions);
    auto* add = new QPushButton(ui::literalButtonText(t.tr(QStringLiteral("addEmptyRow"))), m_actions);
    add->setObjectName(QStringLiteral("lineAdd"));
    add->setIcon(ui::materialIcon(ui::icon::add, ui::linkColor(), 18));
    add->setCursor(Qt::PointingHandCursor);
    ui::setKind(add, ui::kind::text);
    ui::setStyleFlag(add, "dense", true);
    actionRow->addWidget(remove);
    actionRow->addWidget(copy);
    actionRow->addWidget(add);
    m_column->addWidget(m_actions);

    auto* progress = new ProgressLine(4, this);
    progress->setObjectName(QStringLiteral("lineProgress"));
    // The percent runs on a scale of 100 and the bar takes a fraction, so 45 is passed as 0.45.
    // The track is the status colour at low opacity.
    progress->setProgress(line.percent / 100, status, withAlpha(status, 0.15));
    m_column->addWidget(progress);

    auto* last = new QHBoxLayout;
    last->setSpacing(12);
    auto* budget = new QLabel(t.tr(QStringLiteral("budget")) + QStringLiteral(": ") + formatAmount(line.budgetQuantity), this);
    budget->setObjectName(QStringLiteral("lineBudget"));
    ui::setKind(budget, ui::kind::secondary);
    auto* executed = new ColouredText(this);
    executed->setObjectName(QStringLiteral("lineExecuted"));
    executed->setText(t.tr(QStringLiteral("executed")) + QStringLiteral(": ") + formatAmount(line.executedQuantity));
    executed->setColor(over ? red : ui::secondaryTextColor());
    // Borrowed from the budget label, which gets its look from the secondary kind, so that the two
    // figures match.
    executed->setFont(budget->font());
    auto* percent = new ColouredText(this);
    percent->setObjectName(QStringLiteral("linePercent"));
    percent->setText(fixedPercentText(line.percent, 0));
    percent->setColor(status);
    percent->setEmphasis(true);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Budget and executed side by side, or one under the other in a narrow
    // panel.
    auto* amounts = new FigureGrid(this, false, 12);
    amounts->setObjectName(QStringLiteral("lineFigures"));
    executed->setElidable(true);
    amounts->addGroup({budget});
    amounts->addGroup({executed});
    last->addWidget(amounts);
    last->addStretch(1);
    last->addWidget(percent);
    if (over) {
        auto* warning = new QLabel(this);
        warning->setObjectName(QStringLiteral("lineWarning"));
        warning->setPixmap(ui::materialIcon(followup_icon::warning, red, 16).pixmap(16, 16));
        last->addWidget(warning);
    }
    m_column->addLayout(last);

    // The executed rows: the grid hides them, so this is where they are
    // opened and measured.
    if (!executedRows.isEmpty()) {
        auto* rule = new FilledBox(outlineColor(), this, 0);
        rule->setFixedHeight(1);
        m_column->addWidget(rule);
        int number = 0;
        for (const ExecutedRowEntry& entry : executedRows) {
            // Numbers start at 1 because of the pre-increment. The lambda keeps copies of the
            // callback and the id, since both the list and the actions belong to the constructor
            // call and are gone by the time of a click.
            m_column->addWidget(new ExecutedRowLine(
                entry, ++number, t, [open = actions.open, id = entry.rowId] { if (open) open(id); }, this));
        }
    }

    connect(remove, &QToolButton::clicked, this, [a = actions.remove] { guarded(a); });
    connect(copy, &QToolButton::clicked, this, [a = actions.copy] { guarded(a); });
    connect(add, &QPushButton::clicked, this, [a = actions.add] { guarded(a); });
    // Needs both layouts filled. The width may still be a provisional one here; resizeEvent
    // decides again once the card gets its real size.
    placeActions();
}

// The layout itself records where the buttons are, so no flag can fall out of step with it:
// indexOf gives -1 when the first line doesn't hold them.
bool MeasurementBookLineCard::actionsBesideDescription() const
{
    return m_firstLine->indexOf(m_actions) >= 0;
}

void MeasurementBookLineCard::resizeEvent(QResizeEvent* event)
{
    FilledBox::resizeEvent(event);
    placeActions();
}

void MeasurementBookLineCard::placeActions()
{
    const bool beside = width() >= kOneLineWidth;
    // Leaves the layouts alone unless the width has crossed the limit. Without this return a
    // resize within the same range would still take the buttons out and put them back, causing
    // another layout pass.
    if (beside == actionsBesideDescription())
        return;
    if (beside) {
        // Taken out of one layout before joining the other, as a widget may stand in just one at a
        // time. Its parent is the card in both places, so nothing is reparented or rebuilt.
        m_column->removeWidget(m_actions);
        m_firstLine->addWidget(m_actions);
    } else {
        m_firstLine->removeWidget(m_actions);
        // Index 0 is the description's line, so 1 restores the place the constructor gave the
        // buttons, above the progress bar.
        m_column->insertWidget(1, m_actions);
    }
}

// ---- MeasurementBookPanel ----------------------------------------------------------

MeasurementBookPanel::MeasurementBookPanel(AppContainer& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_translations(container.get<TranslationsProvider>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_rows(container.get<ComputationRowsNotifier>()),
      m_budget(container.get<BudgetTotalProvider>()),
      m_executed(container.get<ExecutedTotalProvider>()),
      m_lines(container.get<MeasurementBookLinesProvider>()),
      m_clock(container.get<Clock>())
{
    // The panel works on the container's own notifiers and providers for as long as it exists, so
    // the container has to outlive it.
    setObjectName(QStringLiteral("measurementBookPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_header = new FilledBox(QColor::fromRgba(ui::kPrimaryBlue), this, 12);
    m_header->setObjectName(QStringLiteral("bookHeader"));
    auto* band = new QVBoxLayout(m_header);
    band->setContentsMargins(16, 12, 16, 12);
    band->setSpacing(8);
    auto* top = new QHBoxLayout;
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("bookTitle"));
    ui::setKind(m_title, ui::kind::title);
    ui::setTone(m_title, ui::tone::onColor);
    m_title->setWordWrap(true);
    m_percent = new ColouredText(m_header);
    m_percent->setObjectName(QStringLiteral("bookPercent"));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percent->setEmphasis(true, 22);
    top->addWidget(m_title, 1);
    top->addWidget(m_percent);
    band->addLayout(top);
    m_progress = new ProgressLine(8, m_header);
    m_progress->setObjectName(QStringLiteral("bookProgress"));
    band->addWidget(m_progress);
    // On a narrow panel the executed amount goes under the budget.
    auto* amounts = new FlowLayout(nullptr, 16);
    m_budgetText = new QLabel(m_header);
    m_budgetText->setObjectName(QStringLiteral("bookBudget"));
    m_executedText = new QLabel(m_header);
    m_executedText->setObjectName(QStringLiteral("bookExecuted"));
    m_executedText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {m_budgetText, m_executedText}) {
        ui::setKind(label, ui::kind::secondary);
        ui::setTone(label, ui::tone::onColor);
    }
    amounts->addWidget(m_budgetText);
    amounts->addWidget(m_executedText);
    band->addLayout(amounts);
    column->addWidget(m_header);

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("bookSearch"));
    // Kept in a member because the icon is painted in a theme colour and has to be painted again
    // when the theme changes.
    m_searchIcon = m_searchField->addAction(ui::materialIcon(followup_icon::search, ui::secondaryTextColor(), 20),
                                            QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this,
            guardedSlot([this](const QString& text) { setSearchText(text); }));
    column->addWidget(m_searchField);

    m_scroll = verticalList(QStringLiteral("bookLines"), this);
    column->addWidget(m_scroll, 1);

    // These three show in the header alone, which is updated in place without touching the cards.
    // The cards show quantities and no money, so a new currency doesn't need a list rebuild.
    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{&m_budget, &m_executed, &m_currency})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuildHeader(); }));
    connect(&m_lines, &StateHolderBase::changed, this, guardedSlot([this] { scheduleRebuildList(); }));
    // A measured executed row changes its card's list even when no line
    // changes (its date, or a quantity moved between two rows).
    connect(&m_rows, &StateHolderBase::changed, this, guardedSlot([this] {
        // Compares with the entries drawn last, so an edit to an estimate row doesn't cause a
        // rebuild from here. Two executed rows going from 3 and 5 to 4 and 4 keep the line's sum
        // at 8 but differ in this comparison.
        if (executedRowEntries(m_rows.state().rows) != m_entries)
            scheduleRebuildList();
    }));
    connect(&m_translations, &StateHolderBase::changed, this, guardedSlot([this] { rebuildTexts(); }));
    // The first fill, which writes into the title, the search field and the scroll area and so has
    // to come after they are created.
    rebuildTexts();
    rebuildOnThemeChange(this, guardedSlot([this] {
        m_searchIcon->setIcon(ui::materialIcon(followup_icon::search, ui::secondaryTextColor(), 20));
        // Header and cards take their colours at the moment they are filled or built, so a new
        // theme needs the full redraw and not just a repaint.
        rebuildTexts();
    }));
}

// Read from the widget tree, where rebuildList makes the cards direct children of the content
// widget, so there is no second list to keep in step. A scroll area without content gives an empty
// list.
QList<MeasurementBookLineCard*> MeasurementBookPanel::cards() const
{
    QWidget* content = m_scroll->widget();
    return content ? content->findChildren<MeasurementBookLineCard*>(Qt::FindDirectChildrenOnly)
                   : QList<MeasurementBookLineCard*>{};
}

// Rebuilds at once instead of scheduling, so the cards match the typed text when this returns.
void MeasurementBookPanel::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuildList();
}

// Serves a language change, a theme change and the first fill alike, since the cards carry
// translated texts and have to be built again with the header.
void MeasurementBookPanel::rebuildTexts()
{
    const Translations& t = m_translations.state();
    m_title->setText(t.tr(QStringLiteral("libretto")));
    m_searchField->setPlaceholderText(t.tr(QStringLiteral("searchComputation")));
    rebuildHeader();
    rebuildList();
}

void MeasurementBookPanel::rebuildHeader()
{
    const Translations& t = m_translations.state();
    const CurrencyType currency = m_currency.value();
    const double percent = executedPercent(m_budget.value(), m_executed.value());
    // Taken from the percent and not from comparing the totals again, so the colours and the
    // printed figure rest on the same number.
    const bool over = isAboveHundred(percent);
    m_header->setFill(QColor::fromRgba(over ? ui::kErrorRed : ui::kPrimaryBlue));
    m_percent->setText(fixedPercentText(percent, 1));
    m_percent->setColor(over ? QColor::fromRgba(kAmber) : QColor(Qt::white));
    m_progress->setProgress(percent / 100, QColor::fromRgba(over ? kAmber : ui::kSuccessGreen),
                            withAlpha(Qt::white, 0.3));
    m_budgetText->setText(t.tr(QStringLiteral("budget")) + QStringLiteral(": ") + formatMoney(m_budget.value(), currency));
    m_executedText->setText(t.tr(QStringLiteral("executed")) + QStringLiteral(": ")
                            + formatMoney(m_executed.value(), currency));
}

void MeasurementBookPanel::scheduleRebuildList()
{
    // One rebuild for a change that moves both the lines and the rows.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // A zero delay runs the rebuild from the event loop, after the handlers of the current change.
    // By then lines and rows are both up to date, and a card whose button caused the change isn't
    // replaced inside its own click handler. With the panel as context, the timer is dropped if
    // the panel is destroyed first.
    QTimer::singleShot(0, this, guardedSlot([this] {
        // A direct rebuild in the meantime, from the search or a language or theme change, clears
        // the flag and makes this one needless.
        if (m_rebuildPending)
            rebuildList();
    }));
}

void MeasurementBookPanel::rebuildList()
{
    m_rebuildPending = false;
    const Translations& t = m_translations.state();
    const QList<MeasurementBookLine> listed = matchingLines(m_lines.value(), m_search);
    // Refreshed in the same pass as the cards, so the rows handler compares new data with what is
    // on screen. The search doesn't narrow it; entries of unlisted lines are kept too.
    m_entries = executedRowEntries(m_rows.state().rows);

    // Has to be constructed before the content is swapped and to last until the new cards are in.
    // Nothing else uses it: its constructor and destructor do the work, so moving or removing it
    // loses the list's place.
    const KeptListPlace place(m_scroll);
    QVBoxLayout* column = replaceListContent(m_scroll, QStringLiteral("bookLinesContent"), 8);
    QWidget* content = m_scroll->widget();
    if (listed.isEmpty()) {
        // The same text stands for an empty book and for a search that matches nothing.
        addEmptyText(column, QStringLiteral("bookEmpty"), t.tr(QStringLiteral("noComputationRows")));
    } else {
        QPointer<MeasurementBookPanel> self(this);
        for (const MeasurementBookLine& line : listed) {
            // The line is captured by value because the list it comes from ends with this
            // function. The deletion is a coroutine that a button can't wait for, so it is started
            // through runGuarded.
            MeasurementBookLineCard::Actions actions{
                [self, line] { if (self) self->addLine(line); },
                [self, line] { if (self) self->copyLine(line); },
                [self, line] { if (self) runGuarded(self->deleteLineRows(line)); },
                [self](const QString& rowId) { if (self) self->openExecutedRow(rowId); },
            };
            // A line without executed rows gets an empty list from value(), and its card then
            // leaves out the separator and the rows.
            column->addWidget(
                new MeasurementBookLineCard(line, m_entries.value(line.description), t, std::move(actions), content));
        }
        // Takes up the spare height, so a few cards stay at the top instead of spreading over the
        // panel.
        column->addStretch(1);
    }
}

void MeasurementBookPanel::confirmAdded(const QString& description)
{
    // The translation decides where the name stands through its {name} mark.
    const QString text = m_translations.state().tr(QStringLiteral("added")).replace(QStringLiteral("{name}"), description);
    ui::showSnackMessage(QPointer<QWidget>(this), text, lasting(kAddedMessageMs));
}

void MeasurementBookPanel::addLine(const MeasurementBookLine& line)
{
    // Description and price alone come from the line; sizes, unit and section keep their defaults,
    // so the row starts unmeasured. The shared description is what places it on the same card.
    NewRowFields fields;
    fields.basic.category = CategoryType::newConstruction;
    fields.basic.description = line.description;
    fields.basic.unitPrice = line.unitPrice;
    // One undo step; a refused add records nothing and marks no other row.
    const std::optional<ComputationRow> added = m_rows.addExecutedRow(fields, m_clock.now());
    if (added) {
        confirmAdded(line.description);
        openAdded(added);
    }
}

// Takes the first estimate row with the line's description as the model, including its sizes,
// unit, note and section. When there are several such rows, the later ones are ignored, and a line
// that has executed rows alone adds nothing.
void MeasurementBookPanel::copyLine(const MeasurementBookLine& line)
{
    const QList<ComputationRow>& rows = m_rows.state().rows;
    const auto source = std::find_if(rows.cbegin(), rows.cend(), [&](const ComputationRow& row) {
        return !row.isAccounting && row.description == line.description;
    });
    if (source == rows.cend())
        return;
    NewRowFields fields;
    fields.basic = {.category = source->category,
                    .description = source->description,
                    .unitPrice = source->unitPrice,
                    .customNote = source->customNote,
                    .length = source->length,
                    .width = source->width,
                    .height = source->height,
                    .unit = source->rowUnitType};
    fields.sectionName = source->sectionName;
    // Copied out while source is valid: it points into the notifier's list, which adding a row
    // changes. The fields above are copies already, and the description is needed again for the
    // message afterwards.
    const double multiplier = source->multiplier;
    const QString description = source->description;
    const std::optional<ComputationRow> added = m_rows.addExecutedRow(fields, m_clock.now(), multiplier);
    if (added) {
        confirmAdded(description);
        openAdded(added);
    }
}

// Expects a row to be present, which both callers check before they call.
void MeasurementBookPanel::openAdded(const std::optional<ComputationRow>& added)
{
    // The row is stored by now either way; when no editor can be opened, it just stays in the list
    // with no field to focus.
    if (!openExecutedRow(added->id))
        return;
    // The new row is there to be measured: its quantity takes the keys.
    QPointer<RowEditor> editor = openEditor();
    // Left to the event loop so that the focus is set after the dialog has finished opening. The
    // QPointer covers an editor that is gone before the timer fires.
    QTimer::singleShot(0, this, [editor] {
        auto* quantity = editor ? editor->findChild<QLineEdit*>(QStringLiteral("quantityField")) : nullptr;
        // Asks whether the field is shown within the editor, not on the screen, so one the editor
        // has hidden is skipped while the state of the dialog around it doesn't matter.
        if (quantity && quantity->isVisibleTo(editor))
            quantity->setFocus(Qt::OtherFocusReason);
    });
}

// Found through the dialog, so there is no separate pointer to reset when the sheet closes. Null
// when there is no dialog.
RowEditor* MeasurementBookPanel::openEditor() const
{
    return m_editorDialog ? m_editorDialog->findChild<RowEditor*>() : nullptr;
}

// Opens the sheet for one executed row and wires it to the rows notifier. True means a sheet was
// opened; false means the row isn't an executed one in the current list or the fold notifiers
// aren't available, and then an editor that is already open is left as it is.
bool MeasurementBookPanel::openExecutedRow(const QString& rowId)
{
    const ComputationRow* found = executedRowOf(m_rows.state().rows, rowId);
    if (!found || !m_container.canProvide<PanelFoldNotifiers>())
        return false;
    // A copy, because found points into the notifier's list and the row is still needed after the
    // calls below, which may change that list.
    const ComputationRow row = *found;
    // One sheet at a time: the earlier one is finished before m_editorDialog takes the new one.
    // The cast holds because the member is set further down, and to an OverlayDialog.
    if (m_editorDialog)
        static_cast<ui::OverlayDialog*>(m_editorDialog.data())->finish({});

    const Translations& t = m_translations.state();
    auto* sheet = new ExecutedRowSheet;
    sheet->setObjectName(QStringLiteral("executedRowSheet"));
    ui::setKind(sheet, ui::kind::card);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 0, 6, 0);
    auto* title = new QLabel(t.tr(QStringLiteral("executed")) + QStringLiteral(" \u00B7 ") + measuredText(row.measurementDate),
                             sheet);
    title->setObjectName(QStringLiteral("executedSheetTitle"));
    ui::setKind(title, ui::kind::title);
    top->addWidget(title, 1);
    auto* close = new QToolButton(sheet);
    close->setObjectName(QStringLiteral("executedSheetClose"));
    ui::setKind(close, ui::kind::text);
    close->setIcon(ui::materialIcon(ui::icon::close, ui::secondaryTextColor()));
    top->addWidget(close);
    column->addLayout(top);

    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("executedSheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // An editor wider than the card scrolls sideways instead of being cut off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Optional, unlike the fold notifiers: without a project configuration the editor gets a null
    // pointer.
    ProjectConfigNotifier* config =
        m_container.canProvide<ProjectConfigNotifier>() ? &m_container.get<ProjectConfigNotifier>() : nullptr;
    const RowEditorServices services{m_container.get<TranslationsProvider>(), m_container.get<PanelFoldNotifiers>(),
                                     config, statementNames(m_container)};
    auto* editor = new RowEditor(row, executedNumber(m_rows.state().rows, row), m_currency.value(), services);
    editor->setObjectName(QStringLiteral("executedRowEditor"));
    attachRowPhotos(editor, m_container, row.id);
    // A duplicate would be an estimate row: the book records executed rows
    // with its own buttons.
    if (auto* duplicate = editor->findChild<QPushButton*>(QStringLiteral("duplicateButton")))
        duplicate->hide();
    // The scroll area takes ownership, so the editor is destroyed with the sheet and needs no
    // parent when it is created.
    scroll->setWidget(editor);
    column->addWidget(scroll, 1);

    auto* dialog = new ui::OverlayDialog(this, sheet);
    m_editorDialog = dialog;
    QPointer<ui::OverlayDialog> guard(dialog);
    connect(close, &QToolButton::clicked, dialog, [guard] { if (guard) guard->finish({}); });

    // Every edit is stored as the grid stores its editor's; a stored row
    // comes back into the card, and a row that is gone (deleted, undone)
    // closes it.
    ComputationRowsNotifier* rows = &m_rows;
    // With the notifier as context, storing an edit doesn't depend on the panel. The stored row
    // returns through the handler below, so the editor shows what was stored and not just what was
    // typed.
    connect(editor, &RowEditor::changed, rows, guardedSlot([rows](const ComputationRow& edited) { rows->updateRow(edited); }));
    // The editor is the context here, so the handler ends with it and the raw pointer inside stays
    // valid for as long as it can run.
    connect(rows, &StateHolderBase::changed, editor, guardedSlot([rows, editor, guard] {
        const ComputationRow* now = executedRowOf(rows->state().rows, editor->rowId());
        if (!now) {
            if (guard)
                guard->finish({});
            return;
        }
        editor->setRow(*now);
        // The place can shift while the sheet is open: when the first of three executed rows with
        // this description is deleted, the third becomes number 2.
        editor->setNumber(executedNumber(rows->state().rows, *now));
    }));
    QPointer<MeasurementBookPanel> self(this);
    connect(editor, &RowEditor::deleteRequested, rows, guardedSlot([self, rows, editor] {
        // Id and description are read before the deletion, because deleteRow signals a change and
        // the handler above then closes the sheet, which may take the editor with it. The editor
        // isn't used after that call.
        const QString id = editor->rowId();
        const QString description = editor->state().row().description.trimmed();
        rows->deleteRow(id);
        // A row still in the list was not deleted, so there is nothing to announce or undo.
        // Without the panel there is no widget to show the message on.
        if (!self || executedRowOf(rows->state().rows, id))
            return;
        const Translations& tr = self->m_translations.state();
        const QString text = description.isEmpty() ? tr.tr(QStringLiteral("delete"))
                                                   : tr.tr(QStringLiteral("delete")) + QStringLiteral(" : ") + description;
        ui::SnackOptions options = lasting(kDeletedRowMessageMs);
        // Captures the notifier alone, so the undo doesn't depend on the panel or on the closed
        // editor.
        options.action = ui::SnackAction{tr.tr(QStringLiteral("undo")), [rows] { rows->undo(); }};
        ui::showSnackMessage(QPointer<QWidget>(self.data()), text, options);
    }));
    return true;
}

// The line comes by value because the function is suspended while the dialog is open; a reference
// could outlive the card or list it came from.
QCoro::Task<> MeasurementBookPanel::deleteLineRows(MeasurementBookLine line)
{
    QPointer<MeasurementBookPanel> self(this);
    // Copied for the same reason: the texts are used again after the wait, so question and result
    // stay in one language even if it is switched in between.
    const Translations t = m_translations.state();
    ConfirmDialogSpec spec;
    spec.title = t.tr(QStringLiteral("deleteItem"));
    spec.text = t.tr(QStringLiteral("deleteItemConfirm")).replace(QStringLiteral("{name}"), line.description);
    spec.cancelLabel = t.tr(QStringLiteral("cancel"));
    spec.confirmLabel = t.tr(QStringLiteral("delete"));
    spec.danger = true;
    const std::optional<bool> answer = co_await ConfirmDialog::ask(this, spec);
    // The panel may have been destroyed during the wait, so it is tested before its members are
    // touched. Comparing the optional with true makes a dismissed dialog count as a no.
    if (!self || answer != true)
        co_return;

    // Rows a statement bills stay: each is billed exactly once, as it is.
    QStringList ids;
    // Keeps an id that occurs twice from being deleted and counted twice. The rows are read after
    // the answer, so one added or billed while the dialog was open is taken as it is now.
    QSet<QString> seen;
    int billed = 0;
    for (const ComputationRow& row : m_rows.state().rows) {
        if (row.isAccounting && row.description == line.description && !seen.contains(row.id)) {
            seen.insert(row.id);
            if (row.salId)
                ++billed;
            else
                ids << row.id;
        }
    }
    // Runs over the collected ids and not over the rows, because deleteRow changes the list that
    // the loop above walks through.
    for (const QString& id : ids)
        m_rows.deleteRow(id);
    if (self) {
        // Reports what was deleted and what was kept. With five executed rows of which two have a
        // salId, the text ends in (3) and the note on kept rows gets 2; if all five are billed, it
        // shows (0) and 5.
        QString text = t.tr(QStringLiteral("delete")) + QStringLiteral(": ") + line.description
            + QStringLiteral(" (") + QString::number(ids.size()) + QLatin1Char(')');
        if (billed > 0)
            text += QStringLiteral(" · ")
                + t.tr(QStringLiteral("billedRowsKept")).replace(QStringLiteral("{n}"), QString::number(billed));
        ui::showSnackMessage(QPointer<QWidget>(self.data()), text, lasting(kDeletedMessageMs));
    }
}

// ---- page ------------------------------------------------------------------------

bool openMeasurementBookPage(AppContainer& container, QWidget* screen)
{
    // Without a screen, or with one that stands under no navigator, nothing is pushed and the
    // caller learns so from the result.
    ui::Navigator* navigator = screen ? ui::Navigator::of(screen) : nullptr;
    if (!navigator)
        return false;
    // The page builder captures this pointer by value instead of a reference to the parameter. The
    // container itself has to live as long as the page.
    AppContainer* c = &container;
    navigator->push(ui::slideRightRoute([c]() -> QWidget* {
        auto* page = new ui::Page;
        page->setObjectName(QStringLiteral("measurementBookPage"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QPointer<QWidget> self = page;
        const Translations& t = c->get<TranslationsProvider>().state();
        column->addWidget(ui::buildTopNavigationBar(
            page, t,
            [self] {
                // Looked up at the time of the click, and through a guarded pointer, because the
                // page may be gone or no longer under a navigator. It returns to the first page,
                // not just one step back.
                if (ui::Navigator* nav = self ? ui::Navigator::of(self) : nullptr)
                    nav->popUntilFirst();
            },
            t.tr(QStringLiteral("libretto")), {}, true));
        column->addWidget(new MeasurementBookPanel(*c, page), 1);
        return page;
    }));
    return true;
}

} // namespace qd

#include "followup/measurement_book_panel.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "followup/followup_providers.h"
#include "pricing/margin_tax_bar.h"
#include "projects/project_dialogs.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>

#include <algorithm>

namespace qd {

namespace {

constexpr QRgb kAmber = 0xFFFFC107;
constexpr int kAddedMessageMs = 1000;
constexpr int kDeletedMessageMs = 2000;

ui::SnackOptions lasting(int ms)
{
    ui::SnackOptions options;
    options.durationMs = ms;
    return options;
}

} // namespace

// ---- MeasurementBookLineCard --------------------------------------------------------

MeasurementBookLineCard::MeasurementBookLineCard(const MeasurementBookLine& line, const Translations& t,
                                                 Actions actions, QWidget* parent)
    : FilledBox(ui::cardColor(), parent), m_line(line)
{
    setObjectName(QStringLiteral("bookLine"));
    const bool over = line.isOverBudget();
    const QColor status = lineStatusColor(lineStatus(line));
    const QColor red = QColor::fromRgba(ui::kErrorRed);
    setBorder(over ? red : outlineColor());
    setAccessibleName(lineAccessibleLabel(line));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 10);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (line.isNewPrice) {
        first->addWidget(newPriceBadge(QStringLiteral("lineBadge"), this), 0, Qt::AlignVCenter);
    }
    auto* description = new ElidedLabel(this);
    description->setObjectName(QStringLiteral("lineDescription"));
    description->setText(line.description);
    description->setColor(ui::primaryTextColor());
    description->setToolTip(line.description);
    QFont strong = description->font();
    strong.setWeight(QFont::DemiBold);
    description->setFont(strong);
    first->addWidget(description, 1);

    auto* remove = iconButton(QStringLiteral("lineDelete"), ui::icon::deleteIcon, red, t.tr(QStringLiteral("delete")), this);
    auto* copy = iconButton(QStringLiteral("lineCopy"), followup_icon::copy, ui::secondaryTextColor(),
                            t.tr(QStringLiteral("importBOQ")), this);
    auto* add = new QPushButton(t.tr(QStringLiteral("addEmptyRow")), this);
    add->setObjectName(QStringLiteral("lineAdd"));
    add->setIcon(ui::materialIcon(ui::icon::add, ui::linkColor(), 18));
    add->setCursor(Qt::PointingHandCursor);
    ui::setKind(add, ui::kind::text);
    ui::setStyleFlag(add, "dense", true);
    first->addWidget(remove);
    first->addWidget(copy);
    first->addWidget(add);
    column->addLayout(first);

    auto* progress = new ProgressLine(4, this);
    progress->setObjectName(QStringLiteral("lineProgress"));
    progress->setProgress(line.percent / 100, status, withAlpha(status, 0.15));
    column->addWidget(progress);

    auto* last = new QHBoxLayout;
    last->setSpacing(12);
    auto* budget = new QLabel(t.tr(QStringLiteral("budget")) + QStringLiteral(": ") + formatAmount(line.budgetQuantity), this);
    budget->setObjectName(QStringLiteral("lineBudget"));
    ui::setKind(budget, ui::kind::secondary);
    auto* executed = new ColouredText(this);
    executed->setObjectName(QStringLiteral("lineExecuted"));
    executed->setText(t.tr(QStringLiteral("executed")) + QStringLiteral(": ") + formatAmount(line.executedQuantity));
    executed->setColor(over ? red : ui::secondaryTextColor());
    executed->setFont(budget->font());
    auto* percent = new ColouredText(this);
    percent->setObjectName(QStringLiteral("linePercent"));
    percent->setText(fixedPercentText(line.percent, 0));
    percent->setColor(status);
    percent->setEmphasis(true);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    last->addWidget(budget);
    last->addWidget(executed);
    last->addStretch(1);
    last->addWidget(percent);
    if (over) {
        auto* warning = new QLabel(this);
        warning->setObjectName(QStringLiteral("lineWarning"));
        warning->setPixmap(ui::materialIcon(followup_icon::warning, red, 16).pixmap(16, 16));
        last->addWidget(warning);
    }
    column->addLayout(last);

    connect(remove, &QToolButton::clicked, this, [a = actions.remove] { guarded(a); });
    connect(copy, &QToolButton::clicked, this, [a = actions.copy] { guarded(a); });
    connect(add, &QPushButton::clicked, this, [a = actions.add] { guarded(a); });
}

// ---- MeasurementBookPanel ----------------------------------------------------------

MeasurementBookPanel::MeasurementBookPanel(AppContainer& container, QWidget* parent)
    : QWidget(parent),
      m_translations(container.get<TranslationsProvider>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_rows(container.get<ComputationRowsNotifier>()),
      m_budget(container.get<BudgetTotalProvider>()),
      m_executed(container.get<ExecutedTotalProvider>()),
      m_lines(container.get<MeasurementBookLinesProvider>()),
      m_clock(container.get<Clock>())
{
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
    auto* amounts = new QHBoxLayout;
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
    amounts->addStretch(1);
    amounts->addWidget(m_executedText);
    band->addLayout(amounts);
    column->addWidget(m_header);

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("bookSearch"));
    m_searchField->addAction(ui::materialIcon(followup_icon::search, ui::secondaryTextColor(), 20),
                             QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this,
            guardedSlot([this](const QString& text) { setSearchText(text); }));
    column->addWidget(m_searchField);

    m_scroll = verticalList(QStringLiteral("bookLines"), this);
    column->addWidget(m_scroll, 1);

    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{&m_budget, &m_executed, &m_currency})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuildHeader(); }));
    connect(&m_lines, &StateHolderBase::changed, this, guardedSlot([this] { rebuildList(); }));
    connect(&m_translations, &StateHolderBase::changed, this, guardedSlot([this] { rebuildTexts(); }));
    rebuildTexts();
}

QList<MeasurementBookLineCard*> MeasurementBookPanel::cards() const
{
    QWidget* content = m_scroll->widget();
    return content ? content->findChildren<MeasurementBookLineCard*>(Qt::FindDirectChildrenOnly)
                   : QList<MeasurementBookLineCard*>{};
}

void MeasurementBookPanel::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuildList();
}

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
    const bool over = percent > 100;
    m_header->setFill(QColor::fromRgba(over ? ui::kErrorRed : ui::kPrimaryBlue));
    m_percent->setText(fixedPercentText(percent, 1));
    m_percent->setColor(over ? QColor::fromRgba(kAmber) : QColor(Qt::white));
    m_progress->setProgress(percent / 100, QColor::fromRgba(over ? kAmber : ui::kSuccessGreen),
                            withAlpha(Qt::white, 0.3));
    m_budgetText->setText(t.tr(QStringLiteral("budget")) + QStringLiteral(": ") + formatMoney(m_budget.value(), currency));
    m_executedText->setText(t.tr(QStringLiteral("executed")) + QStringLiteral(": ")
                            + formatMoney(m_executed.value(), currency));
}

void MeasurementBookPanel::rebuildList()
{
    const Translations& t = m_translations.state();
    const QList<MeasurementBookLine> listed = matchingLines(m_lines.value(), m_search);

    QVBoxLayout* column = replaceListContent(m_scroll, QStringLiteral("bookLinesContent"), 8);
    QWidget* content = m_scroll->widget();
    if (listed.isEmpty()) {
        addEmptyText(column, QStringLiteral("bookEmpty"), t.tr(QStringLiteral("noComputationRows")));
    } else {
        QPointer<MeasurementBookPanel> self(this);
        for (const MeasurementBookLine& line : listed) {
            MeasurementBookLineCard::Actions actions{
                [self, line] { if (self) self->addLine(line); },
                [self, line] { if (self) self->copyLine(line); },
                [self, line] { if (self) runGuarded(self->deleteLineRows(line)); },
            };
            column->addWidget(new MeasurementBookLineCard(line, t, std::move(actions), content));
        }
        column->addStretch(1);
    }
}

void MeasurementBookPanel::confirmAdded(const QString& description)
{
    const QString text = m_translations.state().tr(QStringLiteral("added")).replace(QStringLiteral("{name}"), description);
    ui::showSnackMessage(QPointer<QWidget>(this), text, lasting(kAddedMessageMs));
}

void MeasurementBookPanel::addLine(const MeasurementBookLine& line)
{
    NewRowFields fields;
    fields.basic.category = CategoryType::newConstruction;
    fields.basic.description = line.description;
    fields.basic.unitPrice = line.unitPrice;
    // One undo step; a refused add records nothing and marks no other row.
    if (m_rows.addExecutedRow(fields, m_clock.now()))
        confirmAdded(line.description);
}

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
    const double multiplier = source->multiplier;
    const QString description = source->description;
    if (m_rows.addExecutedRow(fields, m_clock.now(), multiplier))
        confirmAdded(description);
}

QCoro::Task<> MeasurementBookPanel::deleteLineRows(MeasurementBookLine line)
{
    QPointer<MeasurementBookPanel> self(this);
    const Translations t = m_translations.state();
    ConfirmDialogSpec spec;
    spec.title = t.tr(QStringLiteral("deleteItem"));
    spec.text = t.tr(QStringLiteral("deleteItemConfirm")).replace(QStringLiteral("{name}"), line.description);
    spec.cancelLabel = t.tr(QStringLiteral("cancel"));
    spec.confirmLabel = t.tr(QStringLiteral("delete"));
    spec.danger = true;
    const std::optional<bool> answer = co_await ConfirmDialog::ask(this, spec);
    if (!self || answer != true)
        co_return;

    QStringList ids;
    QSet<QString> seen;
    for (const ComputationRow& row : m_rows.state().rows) {
        if (row.isAccounting && row.description == line.description && !seen.contains(row.id)) {
            seen.insert(row.id);
            ids << row.id;
        }
    }
    for (const QString& id : ids)
        m_rows.deleteRow(id);
    if (self) {
        const QString text = t.tr(QStringLiteral("delete")) + QStringLiteral(": ") + line.description
            + QStringLiteral(" (") + QString::number(ids.size()) + QLatin1Char(')');
        ui::showSnackMessage(QPointer<QWidget>(self.data()), text, lasting(kDeletedMessageMs));
    }
}

// ---- page ------------------------------------------------------------------------

bool openMeasurementBookPage(AppContainer& container, QWidget* screen)
{
    ui::Navigator* navigator = screen ? ui::Navigator::of(screen) : nullptr;
    if (!navigator)
        return false;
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

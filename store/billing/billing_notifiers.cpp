#include "store/billing/billing_notifiers.h"

#include "core/clock.h"
#include "core/errors.h"
#include "store/billing/billing_repositories.h"
#include "store/billing/open_project_rows.h"
#include "store/current_project.h"

#include <QHash>
#include <QLoggingCategory>
#include <QUuid>

#include <stdexcept>

namespace qd {

namespace {

Q_LOGGING_CATEGORY(lcSal, "SalNotifier")

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// --- SalNotifier ---

SalNotifier::SalNotifier(SalRepository& repository, OpenProjectRows& rows, const Clock& clock,
                         QObject* parent)
    : StateHolder(SalState{}, parent), m_repository(repository), m_rows(rows), m_clock(clock)
{
}

void SalNotifier::load(const QString& projectId)
{
    try {
        setState({m_repository.listByProject(projectId)});
    } catch (const std::exception&) {
        // The module keeps showing what it had.
    }
}

std::optional<SalStatement> SalNotifier::closePeriod(const SalPeriodClosing& closing)
{
    try {
        QList<ComputationRow> billable;
        for (const ComputationRow& row : m_rows.rows()) {
            if (row.isAccounting && !row.salId)
                billable << row;
        }
        if (billable.isEmpty())
            return std::nullopt;
        // The store decides what is billed: a row list brought back by an undo
        // may still show billed rows as unbilled.
        const QSet<QString> billed = m_repository.billedRowIds(closing.projectId);
        billable.removeIf([&](const ComputationRow& row) { return billed.contains(row.id); });
        if (billable.isEmpty())
            return std::nullopt;

        double current = 0;
        QStringList rowIds;
        for (const ComputationRow& row : billable) {
            current += computeRowQuantity(row) * row.unitPrice;
            rowIds << row.id;
        }
        // Earlier statements of this project as stored, never whatever list
        // the holder showed last.
        const double previous = m_repository.billedAmount(closing.projectId);
        const double base = (1 - closing.discountPercent / 100) * current;

        SalStatement statement;
        statement.projectId = closing.projectId;
        statement.salNumber = m_repository.nextNumber(closing.projectId);
        statement.periodStart = closing.periodStart;
        statement.periodEnd = closing.periodEnd;
        statement.closedAt = m_clock.now();
        statement.previousAmount = previous;
        statement.currentAmount = current;
        statement.totalAmount = previous + current;
        statement.withholdingPercent = closing.withholdingPercent;
        statement.withholdingAmount = base * closing.withholdingPercent / 100;
        statement.netPayable = base - base * closing.withholdingPercent / 100;
        statement.discountPercent = closing.discountPercent;
        statement.rowCount = billable.size();
        statement.isSigned = false;
        statement.notes = closing.notes;

        statement = statement.withId(m_repository.insertBilling(statement, rowIds));
        m_rows.reload();
        load(closing.projectId);
        return statement;
    } catch (const std::exception& e) {
        qCWarning(lcSal).noquote() << QStringLiteral("SAL closePeriod failed: ") + errorText(e);
        return std::nullopt;
    }
}

// --- VariantsNotifier ---

VariantsNotifier::VariantsNotifier(VariantsRepository& repository, OpenProjectRows& rows,
                                   CurrentProjectIdProvider& openProject, const Clock& clock,
                                   QObject* parent)
    : StateHolder(VariantsState{}, parent), m_repository(repository), m_rows(rows),
      m_openProject(openProject), m_clock(clock)
{
}

void VariantsNotifier::load(const QString& projectId)
{
    m_projectId = projectId;
    setState(state().copyWith({.loading = true}));
    try {
        setState({m_repository.listByProject(projectId), false});
    } catch (const std::exception&) {
        // Lines of the previously loaded project must not stay under this id.
        setState({{}, false});
    }
}

void VariantsNotifier::snapshotBaseline(const QString& projectId)
{
    m_projectId = projectId;
    QList<VariantItem> lines;
    QHash<QString, qsizetype> lineOfDescription;
    for (const ComputationRow& row : m_rows.rows()) {
        if (row.isAccounting)
            continue;
        auto found = lineOfDescription.constFind(row.description);
        if (found == lineOfDescription.constEnd()) {
            found = lineOfDescription.insert(row.description, lines.size());
            VariantItem line;
            line.projectId = projectId;
            line.description = row.description;
            line.unitPrice = row.unitPrice; // the first row's price stands for the group
            lines << line;
        }
        lines[*found].baselineQuantity += computeRowQuantity(row);
    }
    for (VariantItem& line : lines) {
        line.id = newId();
        line.approvedQuantity = line.baselineQuantity;
    }
    m_repository.replaceProjectLines(projectId, lines);
    load(projectId);
}

void VariantsNotifier::setApprovedQuantity(const QString& variantId, double quantity)
{
    QList<VariantItem> items = state().items;
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const VariantItem& item) { return item.id == variantId; });
    if (it == items.end())
        return;
    const VariantItem approved = it->approve(m_clock.now(), quantity);
    m_repository.update(approved);
    *it = approved;
    setState(state().copyWith({.items = std::move(items)}));
}

void VariantsNotifier::addNewPrice(const QString& description, const QString& justificationNote,
                                   const QString& priceReference, double quantity, double unitPrice)
{
    if (!m_projectId)
        throw std::logic_error("No project's variants are loaded: the new price has no project");
    VariantItem item;
    item.id = newId();
    item.projectId = *m_projectId;
    item.description = description;
    item.baselineQuantity = 0;
    item.approvedQuantity = quantity;
    item.unitPrice = unitPrice;
    item.isNewPrice = true;
    item.justificationNote = justificationNote;
    item.priceReference = priceReference;
    item.approvedAt = m_clock.now();
    m_repository.save(item);
    QList<VariantItem> items = state().items;
    items << item;
    setState(state().copyWith({.items = std::move(items)}));
}

void VariantsNotifier::deleteVariant(const QString& variantId)
{
    m_repository.remove(variantId);
    QList<VariantItem> items = state().items;
    items.removeIf([&](const VariantItem& item) { return item.id == variantId; });
    setState(state().copyWith({.items = std::move(items)}));
}

void VariantsNotifier::resetBaseline()
{
    // By the open project's id: the list may hold lines loaded for another
    // project, whose variants must stay.
    const QString openProject = m_openProject.value();
    if (!openProject.isEmpty())
        m_repository.deleteByProject(openProject);
    setState(state().copyWith({.items = QList<VariantItem>{}}));
}

// --- PriceRevisionsNotifier ---

void PriceRevisionsNotifier::add(const PriceRevisionItem& item)
{
    QList<PriceRevisionItem> items = state();
    items << item;
    setState(std::move(items));
}

void PriceRevisionsNotifier::removeAt(qsizetype index)
{
    if (index < 0 || index >= state().size())
        return;
    QList<PriceRevisionItem> items = state();
    items.removeAt(index);
    setState(std::move(items));
}

// --- EconomicSummarySettingsNotifier ---

void EconomicSummarySettingsNotifier::change(double EconomicSummary::*field, double value)
{
    EconomicSummary next = state();
    next.*field = value;
    setState(next);
}

void EconomicSummarySettingsNotifier::setSafetyCosts(double value)
{
    change(&EconomicSummary::safetyCosts, value);
}

void EconomicSummarySettingsNotifier::setDiscountPercent(double value)
{
    change(&EconomicSummary::discountPercent, value);
}

void EconomicSummarySettingsNotifier::setTechnicalFeesPercent(double value)
{
    change(&EconomicSummary::technicalFeesPercent, value);
}

void EconomicSummarySettingsNotifier::setVatPercent(double value)
{
    change(&EconomicSummary::vatPercent, value);
}

void EconomicSummarySettingsNotifier::setContingencyPercent(double value)
{
    change(&EconomicSummary::contingencyPercent, value);
}

} // namespace qd

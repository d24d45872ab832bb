/*
 * Turns the open project's computation rows into billing statements and variant lines, and keeps
 * the price revisions and summary settings that go with them. Closing a period or taking a
 * baseline reads the shared rows holder, computes figures, writes them through a repository and
 * then loads the stored list again, while single variant edits write first and then patch a copy
 * of the state. Price revisions and summary settings are changed in the state alone. Variant edits
 * act only while the loaded project is still the open one, so load has to succeed in that check
 * before them.
 */
#include "store/billing/billing_notifiers.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format.h"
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

// Returns nullopt both when there is nothing to bill and when a step throws; only the second case
// is logged, so a caller can't tell them apart from the result.
std::optional<SalStatement> SalNotifier::closePeriod(const SalPeriodClosing& closing)
{
    try {
        QList<ComputationRow> billable;
        for (const ComputationRow& row : m_rows.rows()) {
            // Two filters pick the rows: this one goes by what the holder shows, the next by what
            // the repository reports as billed. A row has to pass both, or its amount would be
            // counted in two statements.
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

        // Row amounts are added unrounded here, and the ids are gathered in the same loop so that
        // the billed rows are exactly those in the sum.
        DecimalSum sum;
        QStringList rowIds;
        for (const ComputationRow& row : billable) {
            sum += computeRowQuantity(row) * row.unitPrice;
            rowIds << row.id;
        }
        const double current = sum.value();
        // Earlier statements of this project as stored, never whatever list
        // the holder showed last.
        const double previous = m_repository.billedAmount(closing.projectId);
        // The discount comes off before the withholding. With current 1000, discount 10 and
        // withholding 5, base is 900, the amount withheld is 45 and the net payable is 855.
        const double base = (1 - closing.discountPercent / 100) * current;

        SalStatement statement;
        statement.projectId = closing.projectId;
        statement.salNumber = m_repository.nextNumber(closing.projectId);
        statement.periodStart = closing.periodStart;
        statement.periodEnd = closing.periodEnd;
        statement.closedAt = m_clock.now();
        statement.previousAmount = previous;
        statement.currentAmount = current;
        // Previous, current and total amounts are all before discount; only the withholding and
        // the net payable are worked out on the discounted base.
        statement.totalAmount = previous + current;
        statement.withholdingPercent = closing.withholdingPercent;
        statement.withholdingAmount = base * closing.withholdingPercent / 100;
        statement.netPayable = decimalDifference(base, base * closing.withholdingPercent / 100);
        statement.discountPercent = closing.discountPercent;
        statement.rowCount = billable.size();
        statement.isSigned = false;
        statement.notes = closing.notes;

        // The number and the previous amount were read before this insert, so they don't take in
        // the new statement. The rows are reloaded afterwards because the holder's copies still
        // show them without a statement.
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

bool VariantsNotifier::isOpenProject(const QString& projectId) const
{
    return !projectId.isEmpty() && projectId == m_openProject.value();
}

// The loaded id can outlive a change of open project, so it is compared again at each call instead
// of being trusted from the last load. Edits that get nullopt here must not touch the store.
std::optional<QString> VariantsNotifier::listedOpenProject() const
{
    if (m_projectId && isOpenProject(*m_projectId))
        return m_projectId;
    return std::nullopt;
}

// The result tells whether the project is the open one, not whether the read worked: a failed read
// leaves an empty list and still returns true.
bool VariantsNotifier::load(const QString& projectId)
{
    if (!isOpenProject(projectId)) {
        // Forgetting the id along with the lines makes later edits stop at listedOpenProject.
        m_projectId.reset();
        setState({{}, false});
        return false;
    }
    m_projectId = projectId;
    setState(state().copyWith({.loading = true}));
    try {
        setState({m_repository.listByProject(projectId), false});
    } catch (const std::exception&) {
        // Lines of the previously loaded project must not stay under this id.
        setState({{}, false});
    }
    return true;
}

// Builds one line per distinct description from the non-accounting rows, in order of first
// appearance. Errors from the repository reach the caller, unlike in load.
bool VariantsNotifier::snapshotBaseline(const QString& projectId)
{
    // The rows holder holds the open project's rows: a baseline for any
    // other project would be built from them.
    if (!isOpenProject(projectId))
        return false;
    QList<VariantItem> lines;
    QHash<QString, qsizetype> lineOfDescription;
    for (const ComputationRow& row : m_rows.rows()) {
        if (row.isAccounting || row.projectId != projectId)
            continue;
        // The hash holds positions in the list, not pointers, since appending may move the lines.
        // Rows "Plaster" of 10 at 5.00 and 4 at 6.00 give one line of 14 at 5.00.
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
        // Approved starts equal to baseline, so a fresh baseline shows no variation. This has to
        // wait until all rows are summed.
        line.approvedQuantity = line.baselineQuantity;
    }
    m_repository.replaceProjectLines(projectId, lines);
    load(projectId);
    return true;
}

void VariantsNotifier::setApprovedQuantity(const QString& variantId, double quantity)
{
    if (!listedOpenProject())
        return;
    // The edit is made on a copy and the store is updated before setState, so if the update
    // throws, the state still shows the old line.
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
    const std::optional<QString> projectId = listedOpenProject();
    // Here a missing project throws, whereas the other edits return quietly: the entered price
    // would otherwise be lost without the caller knowing.
    if (!projectId)
        throw std::logic_error("The open project's variants are not loaded: the new price has no project");
    VariantItem item;
    item.id = newId();
    item.projectId = *projectId;
    item.description = description;
    // A new price was not in the baseline, so its whole quantity counts as variation.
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
    const std::optional<QString> projectId = listedOpenProject();
    if (!projectId)
        return;
    QList<VariantItem> items = state().items;
    const auto listed = std::find_if(items.cbegin(), items.cend(),
                                     [&](const VariantItem& item) { return item.id == variantId; });
    // An id that isn't in the loaded list never reaches the repository.
    if (listed == items.cend())
        return;
    m_repository.remove(variantId, *projectId);
    items.removeIf([&](const VariantItem& item) { return item.id == variantId; });
    setState(state().copyWith({.items = std::move(items)}));
}

bool VariantsNotifier::resetBaseline()
{
    // Only while the list shows the open project's lines: a reset asked in
    // front of another project's lines must not delete the open one's.
    const std::optional<QString> projectId = listedOpenProject();
    if (!projectId)
        return false;
    m_repository.deleteByProject(*projectId);
    // New prices leave the list together with the baseline lines. The loaded project id stays, so
    // addNewPrice still works on the emptied list.
    setState(state().copyWith({.items = QList<VariantItem>{}}));
    return true;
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
    // An index outside 0 to size minus 1 is ignored, which also covers an empty list.
    if (index < 0 || index >= state().size())
        return;
    QList<PriceRevisionItem> items = state();
    items.removeAt(index);
    setState(std::move(items));
}

// --- EconomicSummarySettingsNotifier ---

void EconomicSummarySettingsNotifier::change(double EconomicSummary::*field, double value)
{
    // Each setter passes a pointer to the member it changes; the rest of the summary is copied
    // over as it was. Values are stored as given, with no range check.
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

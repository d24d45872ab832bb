/*
 * Ties each follow-up figure to the function that computes it from the rows. A constructor only
 * hands that function to RowsDerivedValue, which runs it once on the current rows for the starting
 * value and again after each change the holder signals. No provider reads another: those that
 * build on the same selection of rows each filter the list for themselves, so the order in which
 * they are updated does not matter.
 */
#include "followup/followup_providers.h"

#include "boq/grid_logic.h"
#include "pricing/pricing_totals.h"

namespace qd {

EstimateRowsProvider::EstimateRowsProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent)
    : RowsDerivedValue(rows, [](const QList<ComputationRow>& r) { return collectEstimateRows(r); }, parent)
{
}

AccountingRowsProvider::AccountingRowsProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent)
    : RowsDerivedValue(rows, gridExecutedRows, parent)
{
}

BudgetTotalProvider::BudgetTotalProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent)
    : RowsDerivedValue(rows, [](const QList<ComputationRow>& r) { return sumEstimateRows(r); }, parent)
{
}

// Sums the same selection AccountingRowsProvider publishes, as both go through gridExecutedRows.
ExecutedTotalProvider::ExecutedTotalProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent)
    : RowsDerivedValue(rows, [](const QList<ComputationRow>& r) { return sumLineTotals(gridExecutedRows(r)); },
                       parent)
{
}

MeasurementBookLinesProvider::MeasurementBookLinesProvider(const StateHolder<ComputationRowsState>& rows,
                                                           QObject* parent)
    : RowsDerivedValue(rows, measurementBookLines, parent)
{
}

UnbilledExecutedRowsProvider::UnbilledExecutedRowsProvider(const StateHolder<ComputationRowsState>& rows,
                                                           QObject* parent)
    : RowsDerivedValue(rows, collectUnbilledExecutedRows, parent)
{
}

// A change of the collectUnbilledExecutedRows filter moves this amount and
// UnbilledExecutedRowsProvider together.
UnbilledExecutedAmountProvider::UnbilledExecutedAmountProvider(const StateHolder<ComputationRowsState>& rows,
                                                               QObject* parent)
    : RowsDerivedValue(rows, [](const QList<ComputationRow>& r) { return sumLineTotals(collectUnbilledExecutedRows(r)); },
                       parent)
{
}

} // namespace qd

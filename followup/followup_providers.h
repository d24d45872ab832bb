#pragma once

// The derived values of the contract follow-up over the rows holder. Each
// follows every state the holder publishes and wakes its watchers only when
// its own value changes.

#include "core/guard.h"
#include "core/state_holder.h"
#include "followup/followup_values.h"
#include "store/rows/computation_rows_notifier.h"

#include <QList>

#include <functional>

namespace qd {

template <typename T>
class RowsDerivedValue : public DistinctValueHolder<T> {
public:
    using Compute = std::function<T(const QList<ComputationRow>&)>;

    RowsDerivedValue(const StateHolder<ComputationRowsState>& rows, Compute compute, QObject* parent = nullptr)
        : DistinctValueHolder<T>(compute(rows.state().rows), parent)
    {
        QObject::connect(&rows, &StateHolderBase::changed, this, guardedSlot([this, &rows, compute] {
                             this->update(compute(rows.state().rows));
                         }));
    }
};

// The estimate rows (accounting flag off), in list order.
class EstimateRowsProvider : public RowsDerivedValue<QList<ComputationRow>> {
public:
    explicit EstimateRowsProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent = nullptr);
};

// The executed rows (accounting flag on), in list order.
class AccountingRowsProvider : public RowsDerivedValue<QList<ComputationRow>> {
public:
    explicit AccountingRowsProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent = nullptr);
};

// Quantity x unit price over the estimate rows.
class BudgetTotalProvider : public RowsDerivedValue<double> {
public:
    explicit BudgetTotalProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent = nullptr);
};

// Quantity x unit price over the executed rows.
class ExecutedTotalProvider : public RowsDerivedValue<double> {
public:
    explicit ExecutedTotalProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent = nullptr);
};

// The measurement book's lines.
class MeasurementBookLinesProvider : public RowsDerivedValue<QList<MeasurementBookLine>> {
public:
    explicit MeasurementBookLinesProvider(const StateHolder<ComputationRowsState>& rows,
                                          QObject* parent = nullptr);
};

// The executed rows no statement has billed, in list order.
class UnbilledExecutedRowsProvider : public RowsDerivedValue<QList<ComputationRow>> {
public:
    explicit UnbilledExecutedRowsProvider(const StateHolder<ComputationRowsState>& rows,
                                          QObject* parent = nullptr);
};

// Quantity x unit price over the unbilled executed rows.
class UnbilledExecutedAmountProvider : public RowsDerivedValue<double> {
public:
    explicit UnbilledExecutedAmountProvider(const StateHolder<ComputationRowsState>& rows,
                                            QObject* parent = nullptr);
};

} // namespace qd

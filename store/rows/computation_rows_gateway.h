#pragma once

// The rows holder's way to the store. Both objects keep only the container
// and look up the use cases, the repository and the open project at each
// call, so they always act on what the container serves now.

#include "store/rows/computation_row.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/computation_rows_use_cases.h"
#include "store/rows/rows_delta.h"
#include "store/rows/shared_rows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qd {

class AppContainer;

class ComputationRowsUseCases {
public:
    explicit ComputationRowsUseCases(AppContainer& container) : m_container(container) {}

    // The open project's live rows in display order.
    QList<ComputationRow> loadRows() const;
    // Adds a row to the open project with the basic fields; when fields has
    // extras, a second statement stores the copy carrying them (the section
    // when non-empty, each percent above 0, the rental type, the safety flag
    // and the article id). Answers the row as stored. A failure of the second
    // statement leaves the row stored with its basic fields.
    ComputationRow addRow(const NewRowFields& fields) const;
    // Stores the rows as new rows of the open project after its last one,
    // in one transaction: each gets a new id and the next order number.
    // Answers the shown rows followed by them.
    SharedRows appendRows(const SharedRows& shown, const QList<ComputationRow>& rows) const;
    // Adds an executed row (accounting flag on, measured at the given time,
    // with the given count) to the open project with all its fields in one
    // insert: it is stored whole or not at all. Answers it as stored.
    ComputationRow addExecutedRow(const NewRowFields& fields, const QDateTime& measuredAt,
                                  double multiplier) const;
    // The billing stamps of the open project's live rows, as stored.
    QHash<QString, qint64> billingStamps() const;
    void updateRow(const ComputationRow& row) const;
    void deleteRow(const QString& rowId) const;
    // Soft-deletes the rows in one transaction (nothing when empty).
    void deleteRowIds(const QStringList& rowIds) const;
    void deleteRows(const QList<ComputationRow>& rows) const;
    // The open project's id ('' when none is open).
    QString currentProjectId() const;

private:
    AppContainer& m_container;
};

// Stores a row order: order numbers 1..n in list order, all columns, one
// transaction. Callers renumber their own list the same way beforehand.
class RowOrderer {
public:
    explicit RowOrderer(AppContainer& container) : m_container(container) {}
    void persistOrder(const QList<ComputationRow>& rows) const;
    // The same end when the table holds the rows the delta was made from:
    // only rows whose number or content changed are written. A long write
    // goes on on a worker: then it answers at once with the write.
    std::optional<WriteInProgress> startOrderChanges(OrderDelta delta) const;

private:
    AppContainer& m_container;
};

} // namespace qd

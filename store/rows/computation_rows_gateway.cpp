/*
 * Fills in the open project's id where one is needed and passes the rows holder's requests to use
 * cases or to the repository. Bulk appends and executed rows go to the repository directly, so
 * that one write covers the whole change, while addRow may take two. Methods that add rows answer
 * them complete with id and order number.
 */
#include "store/rows/computation_rows_gateway.h"

#include "core/app_container.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_repository.h"

#include <QUuid>

namespace qd {

QList<ComputationRow> ComputationRowsUseCases::loadRows() const
{
    return m_container.get<LoadComputationRows>().call(currentProjectId());
}

ComputationRow ComputationRowsUseCases::addRow(const NewRowFields& fields) const
{
    const ComputationRow added =
        m_container.get<AddComputationRow>().call(currentProjectId(), fields.basic);
    if (!fields.hasExtras())
        return added;

    // The copy starts from the stored row, so it keeps the id and order number given by the first
    // statement, and the update reaches that same row.
    const ComputationRow complete = added.copyWith(fields.extras());
    m_container.get<UpdateComputationRow>().call(complete);
    return complete;
}

SharedRows ComputationRowsUseCases::appendRows(const SharedRows& shown, const QList<ComputationRow>& rows) const
{
    auto& repository = m_container.get<ComputationRowsRepository>();
    const QString projectId = currentProjectId();
    // Asked once and then counted up in memory: with 8 as the next number, three rows get 8, 9 and
    // 10.
    int next = repository.nextOrderNumber(projectId);
    RowsDelta delta;
    delta.target = shown;
    delta.written.reserve(std::size_t(rows.size()));
    for (const ComputationRow& given : rows) {
        ComputationRow row = given;
        // Replaces the given id, so the same row can be appended twice without a clash.
        row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.projectId = projectId;
        row.orderNumber = next++;
        RowRef ref = makeRowRef(std::move(row));
        // The slot must be taken before ref is moved into the written list on the next line.
        delta.target.append(slotOf(ref));
        delta.written.push_back({std::move(ref), false});
    }
    if (!delta.written.empty())
        repository.syncChangedRows(delta, projectId);
    return delta.target;
}

ComputationRow ComputationRowsUseCases::addExecutedRow(const NewRowFields& fields,
                                                      const QDateTime& measuredAt, double multiplier) const
{
    auto& repository = m_container.get<ComputationRowsRepository>();
    const QString projectId = currentProjectId();
    // The 0 is only a placeholder: insertNext answers the real number, which is set on the row
    // below.
    ComputationRow row = AddComputationRow::newRow(projectId, 0, fields.basic);
    if (fields.hasExtras())
        row = row.copyWith(fields.extras());
    // Applied after the extras so that these three values win.
    row = row.copyWith({.multiplier = multiplier, .isAccounting = true, .measurementDate = measuredAt});
    row.orderNumber = repository.insertNext(row);
    return row;
}

QHash<QString, qint64> ComputationRowsUseCases::billingStamps() const
{
    return m_container.get<ComputationRowsRepository>().billingStamps(currentProjectId());
}

void ComputationRowsUseCases::updateRow(const ComputationRow& row) const
{
    m_container.get<UpdateComputationRow>().call(row);
}

void ComputationRowsUseCases::deleteRow(const QString& rowId) const
{
    m_container.get<DeleteComputationRow>().call(rowId);
}

void ComputationRowsUseCases::deleteRowIds(const QStringList& rowIds) const
{
    m_container.get<ComputationRowsRepository>().batchSoftDelete(rowIds);
}

void ComputationRowsUseCases::deleteRows(const QList<ComputationRow>& rows) const
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const ComputationRow& row : rows)
        ids << row.id;
    m_container.get<ComputationRowsRepository>().batchSoftDelete(ids);
}

QString ComputationRowsUseCases::currentProjectId() const
{
    return m_container.get<CurrentProjectIdProvider>().value();
}

void RowOrderer::persistOrder(const QList<ComputationRow>& rows) const
{
    m_container.get<BatchUpdateComputationRows>().call(rows);
}

std::optional<WriteInProgress> RowOrderer::startOrderChanges(OrderDelta delta) const
{
    // A failure of a write that goes on in a worker is not thrown here; the caller finds it in the
    // WriteInProgress once that has finished.
    return m_container.get<ComputationRowsRepository>().startOrderChanges(std::move(delta));
}

} // namespace qd

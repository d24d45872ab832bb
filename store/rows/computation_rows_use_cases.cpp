/*
 * Carries out the row use cases by preparing the row data and handing storage to the repository
 * each class refers to. Adding builds a complete row first and takes its number from the insert; a
 * batch update renumbers the whole list before writing it. The objects hold no state beyond the
 * repository reference, which must outlive them.
 */
#include "store/rows/computation_rows_use_cases.h"

#include "store/rows/computation_rows_repository.h"
#include "store/rows/row_order.h"

#include <QUuid>

namespace qd {

bool NewRowFields::hasExtras() const
{
    return !sectionName.isEmpty() || laborPercent > 0 || materialPercent > 0
        || equipmentPercent > 0 || overheadPercent > 0 || rentalType != RentalType::none
        || isSafety || priceListItemId.has_value();
}

ComputationRowChanges NewRowFields::extras() const
{
    ComputationRowChanges changes;
    if (!sectionName.isEmpty())
        changes.sectionName = sectionName;
    if (laborPercent > 0)
        changes.laborPercent = laborPercent;
    if (materialPercent > 0)
        changes.materialPercent = materialPercent;
    if (equipmentPercent > 0)
        changes.equipmentPercent = equipmentPercent;
    if (overheadPercent > 0)
        changes.overheadPercent = overheadPercent;
    // These three are copied without a test, unlike the section and the percents above, which are
    // assigned only when they carry something.
    changes.rentalType = rentalType;
    changes.isSafety = isSafety;
    changes.priceListItemId = priceListItemId;
    return changes;
}

QList<ComputationRow> LoadComputationRows::call(const QString& projectId) const
{
    return sortComputationRows(m_repository.loadByProject(projectId));
}

ComputationRow AddComputationRow::call(const QString& projectId, const BasicRowFields& fields) const
{
    // The 0 only fills the field: insertNext ignores it and answers the number it stored, which is
    // then copied in so the returned row matches the table.
    ComputationRow row = newRow(projectId, 0, fields);
    row.orderNumber = m_repository.insertNext(row);
    return row;
}

ComputationRow AddComputationRow::newRow(const QString& projectId, int orderNumber,
                                         const BasicRowFields& fields)
{
    ComputationRow row;
    row.orderNumber = orderNumber;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.projectId = projectId;
    row.description = fields.description;
    row.category = fields.category;
    row.unitPrice = fields.unitPrice;
    row.customNote = fields.customNote;
    row.length = fields.length;
    row.width = fields.width;
    row.height = fields.height;
    row.categoryLocked = fields.categoryLocked;
    row.rowUnitType = fields.unit;
    // Everything else keeps the defaults of a fresh ComputationRow.
    return row;
}

void UpdateComputationRow::call(const ComputationRow& row) const
{
    m_repository.update(row);
}

void DeleteComputationRow::call(const QString& rowId) const
{
    m_repository.softDelete(rowId);
}

QList<ComputationRow> BatchUpdateComputationRows::call(const QList<ComputationRow>& rows) const
{
    // Numbers are assigned before the write, and the same list is stored and returned. If
    // batchUpdate throws, the caller gets no renumbered rows.
    const QList<ComputationRow> renumbered = renumberRows(rows);
    m_repository.batchUpdate(renumbered);
    return renumbered;
}

} // namespace qd

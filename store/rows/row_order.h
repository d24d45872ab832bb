#pragma once

// Orders of a row list. Every function answers a new list and leaves its
// argument alone; the ones that reorder also renumber, so orderNumber is
// 1..n in the new order. Sorts are stable: rows equal in every key keep
// their relative order.

#include "store/rows/computation_row.h"
#include "store/rows/shared_rows.h"

#include <QList>
#include <QString>

#include <vector>

namespace qd {

// The declaration position (0..43) of the work category whose key equals the
// section key, 44 when none does. The key is compared as given; callers pass
// ComputationRow::sectionSortKey().
int itemCategoryIndexOfSection(const QString& sectionKey);

// The display order after loading: rows with a section first, sections in
// work-category order, then free-text sections alphabetically (code-unit
// order), then rows without a section; within a section by work type
// (demolition, renovation, newConstruction), then by orderNumber.
// Does not renumber.
QList<ComputationRow> sortComputationRows(QList<ComputationRow> rows);

// The capacity of a list of `count` rows to be shown: room for a few rows
// more, so that the first rows added do not move the whole project.
qsizetype shownRowsRoom(qsizetype count);

// Copies whose orderNumber is their position plus 1.
QList<ComputationRow> renumberRows(QList<ComputationRow> rows);

// sortComputationRows, renumbered.
QList<ComputationRow> groupRowsBySection(const QList<ComputationRow>& rows);

// By line total (quantity x unit price), largest first.
QList<ComputationRow> sortRowsByTotal(const QList<ComputationRow>& rows);
// The first `count` of sortRowsByTotal over the rows at `positions` (in
// that order), renumbered, without sorting or copying the others.
QList<ComputationRow> topRowsByTotal(const QList<ComputationRow>& rows, const std::vector<qsizetype>& positions,
                                     qsizetype count);
// By the lower-cased description, in code-unit order.
QList<ComputationRow> sortRowsByDescription(const QList<ComputationRow>& rows);
// By work type, then orderNumber.
QList<ComputationRow> sortRowsByCategory(const QList<ComputationRow>& rows);
// Rows with a zone name first; then by the lower-cased zone name, the section
// key, the work type and orderNumber.
QList<ComputationRow> sortRowsByZone(const QList<ComputationRow>& rows);

// The same orders over shared rows, without renumbering: the positions the
// rows take, in their new order.
std::vector<qsizetype> orderPositionsBySection(const SharedRows& rows);
std::vector<qsizetype> orderPositionsByTotal(const SharedRows& rows);
std::vector<qsizetype> orderPositionsByDescription(const SharedRows& rows);
std::vector<qsizetype> orderPositionsByCategory(const SharedRows& rows);
std::vector<qsizetype> orderPositionsByZone(const SharedRows& rows);

} // namespace qd

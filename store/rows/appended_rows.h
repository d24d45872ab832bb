#pragma once

// Rows that are already stored (written in bulk, e.g. by an import on a
// worker), to be shown after the rows the holder shows, with the work of
// showing them done ahead: on a worker, tens of thousands of rows are copied
// and indexed without holding up the window.

#include "store/rows/shared_rows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace qd {

struct AppendedRows {
    // The rows shown when the work started.
    SharedRows before;
    // Those, then the stored rows with their own numbers.
    SharedRows after;
    // Copies of `after` with their numbers, as the holder publishes them.
    QList<ComputationRow> published;
    // Where each row of `after` is, by id.
    QHash<QString, qsizetype> positions;

    qsizetype count() const { return after.size() - before.size(); }
};

// Safe on any thread given its own copy of the shown rows (chunks in use are
// copied before they change, never changed in place).
AppendedRows appendedRows(SharedRows shown, const std::vector<RowRef>& stored);

} // namespace qd

#pragma once

// New rows written in bulk (an import of thousands of lines): one kept
// statement, values bound by column position straight from the rows, one
// transaction. It takes the connection it is given, so a worker can write
// on a connection of its own while the window keeps the application's one.

#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qd {

namespace sql {
class Database;
}

// Rows on their way to the store, each held once, so that the stored rows
// can be shared afterwards without another copy.
using NewRows = std::vector<std::shared_ptr<ComputationRow>>;

// Appends the rows to the project's live rows in one transaction, all or,
// on any failure, none: each gets a new id, the project and the next order
// number after the project's last live row (read under the same write
// lock), set in place, and is written with its 36 columns and made live.
// Throws StorageException "Failed to insert computation rows" with the
// cause (the rows' new ids are then stored nowhere). `progress`, when
// given, is called now and then with (rows written, row count).
using RowsWritten = std::function<void(qsizetype done, qsizetype count)>;
void appendNewRows(sql::Database& db, const QString& projectId, const NewRows& rows,
                   const RowsWritten& progress = {});

// The same on a connection of its own to the database file, opened for this
// call and closed after it: for a worker, while the application's
// connection stays with the thread that uses it.
void appendNewRowsToFile(const QString& databasePath, const QString& projectId, const NewRows& rows,
                         const RowsWritten& progress = {});

} // namespace qd
